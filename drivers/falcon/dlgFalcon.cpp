/*
 * Falcon setup form. The constructor copies the driver's current board facts into the shared board
 * form. The port and DAC hooks act directly on the driver's device state. OK (SaveForm) writes the
 * mode and every title back through the driver's setters.
 */
#include "dlgFalcon.h"

#include "Falcon.h"

dlgFalcon::dlgFalcon(Falcon& driver) : cBoardSetupForm("dlgFalcon"), driver_(driver) {
    // This AddRef is paired with the Release in the destructor, which keeps the driver counted
    // while the form refers to it.
    driver_.AddRef();
    FalconState& s = driver_.Device();
    BoardFacts facts;
    facts.name = s.ADCName;
    facts.version = driver_.VersionText();
    facts.detected = s.Detected;
    facts.basePort = s.BasePort;
    facts.dac = driver_.DACValue();
    facts.digitalOut = s.DigitalOut;
    facts.mode = driver_.Mode();
    // The form gets one title for each of the device's ChannelsCount channels.
    for (std::int16_t i = 0; i < s.ChannelsCount; ++i) facts.titles << driver_.ChannelName(i);
    facts.helpFile = s.HelpFile;
    FillBoardPart(facts);
}

dlgFalcon::~dlgFalcon() { driver_.Release(); }

std::uint8_t dlgFalcon::ReadInputPort() { return ReadDigitalInput(driver_.Device()); }

void dlgFalcon::WriteOutputPort(std::uint8_t value) { WriteDigitalOutput(driver_.Device(), value); }

std::int16_t dlgFalcon::DacOnBoard() { return driver_.DACValue(); }

void dlgFalcon::WriteDacCode(std::int16_t code) { driver_.SetDACValue(code); }

void dlgFalcon::SaveForm() {
    driver_.SetMode(ChosenMode());
    // Every title in the form is passed on, and SetChannelName drops any index the state does not
    // accept.
    for (int i = 0; i < titles_->Titles.size(); ++i) driver_.SetChannelName(std::int16_t(i), titles_->Titles[i]);
}
