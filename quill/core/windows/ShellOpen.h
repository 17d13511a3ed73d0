// Opens a web address or a file the way the desktop does; tests replace the
// handler so that nothing is launched.
#pragma once

#include <QString>

#include <functional>

// The maker's addresses the help menu and the configuration window show.
struct ContactAddresses {
    QString Web;
    QString Email;
    QString Phone;
};
const ContactAddresses& ProductContact();
const ContactAddresses& BoardMakerContact();

// Hands the address to the desktop; failures are not reported.
void ShellOpen(const QString& address);
// nullptr: the desktop again. Returns the previous handler.
using ShellOpenHandler = std::function<void(const QString& address)>;
ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler);
