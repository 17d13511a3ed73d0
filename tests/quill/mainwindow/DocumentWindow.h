// A main window on a scripted driver for the document tests: records blocks
// of known codes, answers the file dialogs and message boxes, and checks the
// document against its invariants and against an earlier copy.
#pragma once

#include "ScriptedWindow.h"

#include "DialogScript.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "GDIutils.h"
#include "ProgramSettings.h"
#include "Record.h"
#include "TestSupport.h"
#include "Trigger.h"
#include "mADC.h"
#include "mMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class DocumentWindow : public ScriptedWindow {
protected:
    // A file in this test's own folder (removed when the test ends).
    QString File(const char* name) const { return folder.filePath(QLatin1String(name)); }
    QString Folder() const { return folder.path(); }

    // Code of row r in frame k of a recording with the given seed.
    static std::int16_t Code(int seed, int r, int k) {
        return static_cast<std::int16_t>(((k - 1) * (7 + seed) + r * 131) % 30000 - 15000);
    }

    // One recorded block of n frames (one poll), kept by the stop.
    void RecordBlock(int n, int seed) {
        window->cmdStart->click();
        ASSERT_TRUE(Recording);
        adc.Polls.push_back(
            ScriptedADC::Generated(adc.RecordList(), n, [seed](int r, int k) { return Code(seed, r, k); }));
        window->tmrGet_Timer();
        window->cmdStart->click();
        ASSERT_FALSE(Recording);
    }

    // Answers the next save dialog with path, and its question before
    // replacing an existing file with Yes (a new file is not asked about).
    void AnswerSave(const QString& path) {
        dialogs.AnswerFile(path);
        if (QFileInfo::exists(path)) dialogs.AnswerMsgBox(IDYES);
    }

    const DialogScript::Shown* LastDialog() const {
        return dialogs.Dialogs().empty() ? nullptr : &dialogs.Dialogs().back();
    }

    // The document as the block store and the files keep it; the window holds
    // 16 graph records whatever the graph count, the document only those counted.
    static ::testing::AssertionResult Consistent() {
        DocumentRec copy = Document;
        if (copy.Graphs.size() > static_cast<std::size_t>(std::max<int>(copy.Header.GraphCount, 0)))
            copy.Graphs.resize(std::max<int>(copy.Header.GraphCount, 0));
        QString why;
        if (CheckDocumentInvariants(copy, &why, InvariantCaches | InvariantPackedPages | InvariantCachePoints))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << why.toStdString();
    }

    // What a block holds, its codes frame by frame.
    struct BlockImage {
        std::int32_t Samples = 0;
        float Rate = 0;
        std::uint8_t Bits = 0;
        QString ADCName, Title, Note;
        Date Start = 0;
        std::vector<std::int16_t> ChannelOf;
        std::vector<float> Scale, Offset;
        std::vector<std::int16_t> Codes;
        bool operator==(const BlockImage&) const = default;
    };
    static BlockImage ImageOf(const BlockRec& b) {
        BlockImage image{b.Samples, b.Rate, b.Bits, b.ADCName, b.Title, b.Note, b.Start, b.ChannelOf, b.Scale,
                         b.Offset, {}};
        for (const PageRec& page : b.Pages)
            for (int k = 1; k <= page.Count; ++k)
                for (int c = 0; c < b.Columns; ++c) image.Codes.push_back(page.Data(c, k));
        return image;
    }
    static std::vector<BlockImage> Images() {
        std::vector<BlockImage> images;
        for (const BlockRec& b : Document.Blocks) images.push_back(ImageOf(b));
        return images;
    }

    // The blocks list and its label agree with the document.
    ::testing::AssertionResult ListShowsBlocks() const {
        const DocHeader& h = Document.Header;
        if (window->lstBlocks->count() != h.BlockCount)
            return ::testing::AssertionFailure() << window->lstBlocks->count() << " entries, " << h.BlockCount << " blocks";
        for (std::int16_t k = 0; k < h.BlockCount; ++k) {
            if (window->lstBlocks->item(k)->text() != BlockCaption(k, true))
                return ::testing::AssertionFailure() << "entry " << k << ": " << window->lstBlocks->item(k)->text().toStdString();
        }
        if (window->lblBlocks->text() != QStringLiteral("Blocks: %1").arg(h.BlockCount))
            return ::testing::AssertionFailure() << window->lblBlocks->text().toStdString();
        return ::testing::AssertionSuccess();
    }

    QString Caption(const QString& name) const { return QStringLiteral("Quillmeter - [") + name + QLatin1Char(']'); }

private:
    QTemporaryDir folder{quilltest::TempRoot() + QStringLiteral("/test-XXXXXX")};
};
