#pragma once

#include "sim/BankLayout.h"
#include "sim/DeviceStatus.h"

namespace tova::sim
{

// The keyboard's parameter registers in its own layout: read by flash address, written by index.
class RegisterBank
{
public:
    explicit RegisterBank(const KeyboardModel& model);

    int count() const { return int(layout.size()); }
    const RegisterSlot& slot(int index) const { return layout[size_t(index)]; }
    int totalWords() const { return int(endAddress - kBankBase) / 4; }

    std::vector<uint32_t> words(int index) const;
    // Stores the words as they are, cut or zero-filled to the register's length.
    void setWords(int index, const std::vector<uint32_t>& words);

    // The register a read of wordCount words at address covers exactly, or the status the
    // keyboard answers: 3 for a word count it never reads, 5 outside the bank, 4 for an address
    // or length that does not fall on one register.
    DeviceStatus findByAddress(uint32_t address, int wordCount, int& index) const;

    // A write by index: 13 for an index the bank does not have, 14 for a length that differs.
    DeviceStatus write(int index, const std::vector<uint32_t>& words);

    void factoryReset();
    void resetAssignments(); // the assignment registers and the global MIDI options

private:
    KeyboardModel model;
    std::vector<RegisterSlot> layout;
    std::vector<std::vector<uint32_t>> values;
    uint32_t endAddress = kBankBase;
};

} // namespace tova::sim
