// The main window on a scripted four-channel driver, with the dialogs
// answered by a script: the set-up every window test of a recording shares.
#pragma once

#include "ScriptedADC.h"

#include "DialogScript.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "KeyState.h"
#include "ProgramSettings.h"
#include "QuillProcess.h"
#include "Record.h"
#include "Trigger.h"
#include "mADC.h"
#include "mMain.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

class ScriptedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitGDI();
        InitDocumentDefaults();
        LoadDocument = DocumentRec{};
        ProgramSettings.GCount = 2;  // graphs of channels 0 and 1
        quilltest::ResetQuillProcess();
        Trigger = TriggerSettings{};
        adc.AddRef();
        SetDriver(&adc);
        ReadADCInfo();
        Document.Header.Rate = 1000;
        quilltest::ReleaseHeldKeys();  // none from an earlier case
        OpenWindow();
    }
    void TearDown() override {
        window.reset();
        quilltest::ResetQuillProcess();
    }

    // A new main window (with an empty document).
    void OpenWindow() {
        window.reset();
        window = std::make_unique<Record>();
        window->show();
        window->resize(800, 500);
        QApplication::processEvents();
    }

    ScriptedADC adc{4};
    DialogScript dialogs;
    std::unique_ptr<Record> window;
};
