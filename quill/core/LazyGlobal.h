// A program-wide object made on first use: Qt's pictures cannot exist before
// the application object, so globals of those types wait until touched.
#pragma once

#include <cstddef>
#include <memory>

template <class T>
class LazyGlobal {
public:
    T& get() {
        if (!object_) object_ = std::make_unique<T>();
        return *object_;
    }
    operator T&() { return get(); }
    T* operator->() { return &get(); }
    LazyGlobal& operator=(const T& value) {
        get() = value;
        return *this;
    }
    template <class Index>
    decltype(auto) operator[](Index i) {
        return get()[i];
    }
    // Frees the object; the next use makes a new one.
    void reset() { object_.reset(); }

private:
    std::unique_ptr<T> object_;
};
