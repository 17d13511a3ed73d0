// Applying the calculator's formula to chosen blocks of the document: exact
// scale/offset changes, recomputed and re-quantised channels, and the undo
// copy of the last calculation. Runs on any thread; every change to the
// document goes through the caller's Apply hook.
#pragma once

#include "CalcCatalogue.h"
#include "CalcColumns.h"
#include "CalculatedPoints.h"
#include "ChannelFormula.h"
#include "Document.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CalcRun {
public:
    // What a running calculation shows, and its Cancel (checked between blocks).
    struct Control {
        std::atomic<int> Block{-1};   // block being calculated, from 0
        std::atomic<int> Percent{0};  // 0..100
        std::atomic<bool> Cancel{false};
    };
    // Runs a change of the document where the document may be changed (the
    // user-interface thread) and returns once it is done.
    using Apply = std::function<void(const std::function<void()>&)>;

    struct Report {
        std::vector<std::int16_t> NotFinite;  // blocks refused: the result is not a finite number
        bool Cancelled = false;
    };

    explicit CalcRun(const CalcCatalogue& catalogue) : catalogue_(catalogue) {}

    // The destination channel's caches as they were before the last
    // calculation; empty where a block was not changed.
    std::vector<std::optional<ChannelCache>> UndoCaches;
    // Destination of the last calculation; -1 when there is nothing to undo.
    std::int16_t UndoChannel = 0;

    // The formula (checked) on the blocks whose flag is set. Replaces the undo state.
    Report RunFormula(const ChannelFormula& formula, const std::vector<bool>& selected, Control* control = nullptr,
                      const Apply& apply = {});
    // Puts back the caches of the last calculation; false when there is none.
    bool UndoCalculation();

    // For a list of formulas: the codes of the channels they read are kept
    // between formulas (see CalcColumns) until NoColumnsKept.
    void KeepColumnsFor(const std::vector<ChannelFormula>& formulas);
    void NoColumnsKept() { Columns.Clear(); }

private:
    // What one block's destination becomes: a whole cache record (scale and
    // offset changes, copies) or recomputed points; neither when it stays.
    struct Outcome {
        std::optional<ChannelCache> Replace;
        std::optional<CalculatedPoints> Points;
        bool NotFinite = false;  // refused: the result is not a finite number
    };
    Outcome ApplyScaleOffset(const ChannelFormula& f, std::int16_t block);
    Outcome RecomputeChannel(const ChannelFormula& f, std::int16_t block);

    const CalcCatalogue& catalogue_;
    CalcColumns Columns;
    std::vector<float> SourceValues;
    std::vector<float> ResultValues;
};

// The refusal text for blocks whose result is not a finite number.
QString NotFiniteMessage(const std::vector<std::int16_t>& blocks);
