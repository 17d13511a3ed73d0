// Binding the converter manager as the programs do: through the component
// registry, else from convsel.so in the program's folder; a manager that
// lists no driver is dropped and its library freed.
#include "CreateSelector.h"

#include "ConvselFixture.h"

#include <QFile>

#include <optional>

using namespace convseltest;

namespace {

class CreateSelectorTest : public ConvselTest {
protected:
    void TearDown() override {
        if (Selector) Selector->Release();
        Selector = nullptr;
        ConvselTest::TearDown();
    }
};

TEST_F(CreateSelectorTest, BindsRegisteredElseFromTheProgramFolder) {
    enum Beside { Nothing, ManagerWithDriver, ManagerWithoutDriver, OtherLibrary };
    struct Case {
        const char* what;
        std::optional<bool> registeredWithDriver;  // none: Convsel is not registered
        Beside beside;
        bool bound;
    };
    const Case cases[] = {
        {"registered with a driver: the file beside is not searched", true, ManagerWithDriver, true},
        {"registered without a driver: dropped, the file is not tried", false, ManagerWithDriver, false},
        {"unregistered, beside the program", std::nullopt, ManagerWithDriver, true},
        {"unregistered, beside the program, no driver", std::nullopt, ManagerWithoutDriver, false},
        {"unregistered and absent", std::nullopt, Nothing, false},
        {"a library without the class beside the program", std::nullopt, OtherLibrary, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        QString registered;
        if (c.registeredWithDriver) {
            registered = MakeManagerFolder(*c.registeredWithDriver ? DriverFiles{{"alpha.adc", "alpha"}} : DriverFiles{});
            ASSERT_EQ(CallExport(registered + "/convsel.so", "DllRegisterServer"), S_OK);
        }
        QString program = NewFolder(QStringLiteral("program"));
        if (c.beside == ManagerWithDriver) program = MakeManagerFolder({{"alpha.adc", "alpha"}});
        if (c.beside == ManagerWithoutDriver) program = MakeManagerFolder({});
        if (c.beside == OtherLibrary) CopyFile(Fixture("alpha"), program + "/convsel.so");

        CreateSelector(program);

        ASSERT_EQ(Selector != nullptr, c.bound);
        if (Selector) {
            EXPECT_EQ(Count(Selector), 1);
            EXPECT_EQ(Devices(Selector), QStringList{"Alpha"});
        }
        // The manager beside the program is loaded only when it was used; a
        // dropped one has been freed again.
        const bool besideLoaded = GetModuleHandle(program + "/convsel.so") != nullptr;
        EXPECT_EQ(besideLoaded, c.bound && !c.registeredWithDriver);
        if (!registered.isEmpty()) {
            EXPECT_EQ(GetModuleHandle(registered + "/convsel.so") != nullptr, c.bound);
        }
        TearDown();
    }
}

TEST_F(CreateSelectorTest, FromFileLeavesSelectorAloneWhenItFails) {
    Selector = OpenManager(MakeManagerFolder({{"alpha.adc", "alpha"}}));
    ASSERT_NE(Selector, nullptr);
    IADCSelector* const before = Selector;
    CreateSelectorFromFile(NewFolder(QStringLiteral("program")));
    EXPECT_EQ(Selector, before);
}

}  // namespace
