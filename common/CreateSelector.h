// Binding of the converter manager into a program: through the component
// registry when Convsel is registered, else straight from convsel.so in the
// program's own folder, without registration.
#pragma once

#include "IADCSelector.h"

#include <QCoreApplication>
#include <QString>

// The program's reference to the manager; null when it is absent or lists no
// driver. Set by CreateSelector; the program releases it when it is done.
extern IADCSelector* Selector;

// Binds Selector (silently: a failure leaves it null) and lets the platform
// unload the libraries no longer in use.
void CreateSelector(const QString& programFolder = QCoreApplication::applicationDirPath());
// The registration-free way: convsel.so loaded from programFolder by its
// absolute path. Sets Selector only when it succeeds.
void CreateSelectorFromFile(const QString& programFolder = QCoreApplication::applicationDirPath());
// A new driver object for the converter named Name (the caller owns the
// reference), or null with the manager's reason in Error.
IADC* SelectorItem(const QString& name, QString& error);
