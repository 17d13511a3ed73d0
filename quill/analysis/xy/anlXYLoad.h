// Loading a channel of the X-Y view: the codes are read on a worker thread
// while the window stays drawn; a progress bar with Cancel shows once the
// wait passes a moment. Cancel leaves the axis without a channel.
#pragma once

#include <functional>

class QProgressDialog;
class QWidget;
class anlXYData;

// True with the channel of that axis loaded; false after Cancel.
bool LoadXYChannelWithProgress(anlXYData& data, bool isY, QWidget* parent);

// The wait before the progress bar shows, in milliseconds (500 by default).
void SetXYLoadProgressDelay(int milliseconds);
// Called with the progress dialog as soon as it is made (tests press Cancel there).
void SetXYLoadProgressHook(std::function<void(QProgressDialog&)> hook);
