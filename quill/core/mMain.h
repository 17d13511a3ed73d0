// Quill's start-up and shutdown: the program title, the component check,
// the single running instance, the settings, the converter and the main
// window, in that order; and the exit routine the main window runs.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// The program title "Quillmeter", set first at start-up.
extern QString AppTitle;
// The program's help file; empty when none was found beside the program.
extern QString HelpFile;

struct StartOptions {
    // The folder the program runs from (convsel.so, the help file, the
    // "Path" setting); empty: the executable's folder.
    QString ProgramFolder;
    // Name of the local socket by which a second start finds the first;
    // empty: the title and the user's name.
    QString InstanceName;
    // Builds the main window (not shown yet).
    std::function<QWidget*()> CreateMainWindow;
    // Builds the splash shown while the start-up runs (not shown yet), and
    // writes its status line. The start-up deletes the splash when it ends,
    // unless the splash closed itself first; no splash without CreateSplash.
    std::function<QWidget*()> CreateSplash;
    std::function<void(QWidget* splash, const QString& text)> SplashStatus;
};

// Runs the start-up. Returns the main window, shown, when the program goes on
// running in the event loop; nullptr when it has ended (missing component,
// another instance running, or no converter chosen).
QWidget* Main(const StartOptions& options);

// What a start-up step found: passed, or the message the start-up shows
// (text, style, caption). The steps show nothing themselves.
struct StartNotice {
    bool Passed = false;
    QString Text;
    int Style = 0;
    QString Caption;
    explicit operator bool() const { return Passed; }
};

// Passed when the widgets platform Quill needs at run time is usable; else
// "Please, reinstal program!".
StartNotice CheckComponents();
// The same check against the widgets library file given.
StartNotice CheckComponents(const QString& widgetsLibrary);
// The file of the widgets library the program is linked against.
QString WidgetsLibraryFile();
// Finds the help file ("quill*.chm" beside the program) in folder.
void InitHelpFile(const QString& folder);
// Saves the settings and frees the shared drawing resources; the main
// window calls it once when it ends.
void AppExit();

// The folder the program runs from, as Main was given it.
QString ProgramFolder();
