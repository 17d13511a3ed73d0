/*
 * Runs a list of formulas as one background job. Start resets the shared Control and result, then
 * on the job's thread runs each formula in order through CalcRun, passing every document change to
 * the owner through RunOnOwner. The gathered result then goes to finished.
 */
#include "CalcJob.h"

void CalcJob::Start(std::vector<ChannelFormula> formulas, std::vector<bool> selected,
                    std::function<void(const Result&)> finished) {
    // A second Start while a job runs is ignored, so result_ and Control are never reset under
    // running work.
    if (job_.Running()) return;
    Control.Cancel = false;
    Control.Block = -1;
    Control.Percent = 0;
    action_ = 0;
    result_ = Result{};
    job_.Start(
        [this, formulas = std::move(formulas), selected = std::move(selected)] {
            run_.KeepColumnsFor(formulas);
            // After a formula reports cancelled, the loop stops and later formulas do not run.
            for (std::size_t i = 0; i < formulas.size() && !result_.Cancelled; ++i) {
                action_ = static_cast<int>(i);
                const CalcRun::Report report = run_.RunFormula(
                    formulas[i], selected, &Control, [this](const std::function<void()>& change) { job_.RunOnOwner(change); });
                result_.NotFinite.insert(result_.NotFinite.end(), report.NotFinite.begin(), report.NotFinite.end());
                result_.Cancelled = report.Cancelled;
            }
            run_.NoColumnsKept();
        },
        [this, finished = std::move(finished)] { finished(result_); });
}
