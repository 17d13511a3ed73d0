// The main window on a scripted four-channel driver, with the dialogs
// answered by a script: the set-up every window test of a recording shares.
#pragma once

#include "ScriptedADC.h"

#include "DialogScript.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "ProgramSettings.h"
#include "Record.h"
#include "Trigger.h"
#include "mADC.h"
#include "mMain.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QWidget>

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
        Recording = false;
        Trigger = TriggerSettings{};
        adc.AddRef();
        SetDriver(&adc);
        AnalysisMode = false;
        ReadADCInfo();
        Document.Header.Rate = 1000;
        ReleaseKeys();
        OpenWindow();
    }
    void TearDown() override {
        window.reset();
        SetDriver(nullptr);
        ADCInfo = ADCInfoRec{};
        Recording = false;
    }

    // A new main window (with an empty document).
    void OpenWindow() {
        window.reset();
        window = std::make_unique<Record>();
        window->show();
        window->resize(800, 500);
        QApplication::processEvents();
    }

    // No key held from an earlier case. A key clicked by a test with Shift,
    // Ctrl or Alt ends on a release of that key that still names it, which
    // the application then takes for held (a toolbar zoom then acts on every
    // graph); a release naming none ends that.
    static void ReleaseKeys() {
        QWidget nobody;
        QTest::keyRelease(&nobody, Qt::Key_Shift);
    }

    ScriptedADC adc{4};
    DialogScript dialogs;
    std::unique_ptr<Record> window;
};
