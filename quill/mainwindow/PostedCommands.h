// The commands that open a window of another folder: the live monitor, the
// channel calculator and the analysis windows (posted commands, group/item),
// and the notes window and printing (direct).
//
// A posted command runs after the menu or toolbar handler that asked for it
// has returned: Post queues a call on the window's event loop that carries
// the group and item numbers to RunPostedCommand. The groups:
//   1/1 live monitor `Amplifier`      2/1 channel calculator `dlgCalc`
//   3/1 zoom  3/2 data pad  3/3 X-Y  3/4 spectrum  3/5 histogram
//
// Each window is opened by an opener registered in RegisterWindowOpeners
// (WindowOpeners.cpp). A command whose opener is not registered stays
// disabled in every menu and toolbar; registering the opener is the one line
// that enables it, e.g.
//   openers.RegisterPosted(2, 1, [](const OpenerCall& call) { dlgCalc calc(call.Owner); calc.exec(); });
//   openers.RegisterDirect(DirectWindow::Notes, [](const OpenerCall&) { ShowNotes(); });
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

class QWidget;

// What an opener gets: the main window as owner and, for the live monitor,
// the channel it is to show.
struct OpenerCall {
    QWidget* Owner = nullptr;
    std::int16_t Group = 0;
    std::int16_t Item = 0;
    std::int16_t Channel = 0;
};

// Windows opened straight from their command, not through a posted command.
enum class DirectWindow { Notes, Print };

class PostedCommands : public QObject {
    Q_OBJECT

public:
    using Opener = std::function<void(const OpenerCall&)>;

    explicit PostedCommands(QObject* parent = nullptr) : QObject(parent) {}

    void RegisterPosted(std::int16_t group, std::int16_t item, Opener open);
    void RegisterDirect(DirectWindow window, Opener open);
    bool HasPosted(std::int16_t group, std::int16_t item) const;
    bool HasDirect(DirectWindow window) const;
    // Opens a window; false when no opener is registered for it.
    bool Open(std::int16_t group, std::int16_t item, const OpenerCall& call) const;
    bool Open(DirectWindow window, const OpenerCall& call) const;

    // Queues the command; Dispatch runs it once control is back in the event
    // loop. Nothing runs for a command without an opener.
    void Post(std::int16_t group, std::int16_t item);
    std::function<void(std::int16_t group, std::int16_t item)> Dispatch;

private:
    std::map<std::pair<std::int16_t, std::int16_t>, Opener> posted_;
    std::map<DirectWindow, Opener> direct_;
};

// Registers every window that exists so far; called once by the main window.
void RegisterWindowOpeners(PostedCommands& openers);
