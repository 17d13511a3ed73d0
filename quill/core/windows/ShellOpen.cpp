/*
 * Sends addresses to the desktop's opener unless a replacement handler is installed, and hands out
 * the two fixed sets of contact addresses. The handler lives in one function-local static, which
 * ShellOpen and SetShellOpenHandler share.
 */
#include "ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace {

// Built on first call and kept for the program's life, so it exists before any caller sets it.
ShellOpenHandler& Handler() {
    static ShellOpenHandler handler;
    return handler;
}

}  // namespace

const ContactAddresses& ProductContact() {
    static const ContactAddresses contact{QStringLiteral("https://www.quillmeter.example.org/"),
                                          QStringLiteral("support@quillmeter.example.org"),
                                          QStringLiteral("+1 555 0100")};
    return contact;
}

const ContactAddresses& BoardMakerContact() {
    static const ContactAddresses contact{QStringLiteral("https://www.norvik.example.org/"),
                                          QStringLiteral("info@norvik.example.org"), QStringLiteral("+1 555 0199")};
    return contact;
}

void ShellOpen(const QString& address) {
    // An empty std::function tests false, so clearing the handler falls through to the desktop.
    if (Handler()) {
        Handler()(address);
        return;
    }
    // fromUserInput turns a bare path or host name into a file or web URL; openUrl's result is
    // dropped.
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

// std::exchange stores the new handler and returns the old one, so a test can put it back
// afterwards.
ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler) { return std::exchange(Handler(), std::move(handler)); }
