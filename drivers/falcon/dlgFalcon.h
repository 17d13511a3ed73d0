// Settings window of the Falcon driver: the board form without
// synchronisation; OK stores the mode and the titles through the driver's
// properties, which write the registry at once.
#pragma once

#include "cBoardSetupForm.h"

class Falcon;

class dlgFalcon : public cBoardSetupForm {
    Q_OBJECT

public:
    explicit dlgFalcon(Falcon& driver);
    ~dlgFalcon() override;

protected:
    std::uint8_t ReadInputPort() override;
    void WriteOutputPort(std::uint8_t value) override;
    std::int16_t DacOnBoard() override;
    void WriteDacCode(std::int16_t code) override;
    void SaveForm() override;

private:
    Falcon& driver_;
};
