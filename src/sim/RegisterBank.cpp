/*
 * Holds one word vector per register slot of the model's layout, filled with factory values at
 * construction, and serves reads by address and writes by index. findByAddress maps a read request
 * onto a slot index, which words, setWords and write then use; endAddress, set once in the
 * constructor, bounds every address check.
 */
#include "sim/RegisterBank.h"

#include "sim/FactoryDefaults.h"

#include <algorithm>

namespace tova::sim
{

RegisterBank::RegisterBank(const KeyboardModel& m) : model(m), layout(buildBankLayout(m))
{
    // endAddress is one past the last register's last word; an empty layout leaves it at
    // kBankBase, so every address is out of range.
    if (!layout.empty())
        endAddress = layout.back().address + uint32_t(4 * layout.back().words);
    values.resize(layout.size());
    factoryReset();
}

std::vector<uint32_t> RegisterBank::words(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return values[size_t(index)];
}

void RegisterBank::setWords(int index, const std::vector<uint32_t>& newWords)
{
    if (index < 0 || index >= count())
        return;
    auto& v = values[size_t(index)];
    // The register is first zeroed to its own length: 3 words into a 5-word register leave two
    // trailing zeros, and 7 words keep only the first 5.
    v.assign(size_t(layout[size_t(index)].words), 0u);
    std::copy_n(newWords.begin(), std::min(newWords.size(), v.size()), v.begin());
}

DeviceStatus RegisterBank::findByAddress(uint32_t address, int wordCount, int& index) const
{
    index = -1;
    if (wordCount < 1 || wordCount > 32)
        return DeviceStatus::UnexpectedDataNumber;
    // The end is computed in 64 bits, so a large address plus length cannot wrap round and pass
    // the check.
    if (address < kBankBase || address >= endAddress ||
        uint64_t(address) + 4u * uint64_t(wordCount) > endAddress)
        return DeviceStatus::AddressOutOfRange;
    if ((address & 3u) != 0)
        return DeviceStatus::UnalignedAddress;
    // Registers lie in address order: find the one that starts here.
    const auto it = std::lower_bound(layout.begin(), layout.end(), address,
                                     [](const RegisterSlot& s, uint32_t a) { return s.address < a; });
    // The read must start exactly on a register and cover exactly its length; a read inside or
    // across registers gets the unaligned status.
    if (it == layout.end() || it->address != address || it->words != wordCount)
        return DeviceStatus::UnalignedAddress;
    index = int(it - layout.begin());
    return DeviceStatus::Ok;
}

DeviceStatus RegisterBank::write(int index, const std::vector<uint32_t>& newWords)
{
    if (index < 0 || index >= count())
        return DeviceStatus::WrongParameterIndex;
    if (int(newWords.size()) != layout[size_t(index)].words)
        return DeviceStatus::WrongParameterLength;
    // Unlike setWords, this demands the exact length and replaces the whole register.
    values[size_t(index)] = newWords;
    return DeviceStatus::Ok;
}

void RegisterBank::factoryReset()
{
    for (size_t i = 0; i < layout.size(); ++i)
        values[i] = factoryWords(model, layout[i]);
}

void RegisterBank::resetAssignments()
{
    // Registers of other kinds keep their current values.
    for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i].kind == RegisterKind::Assign || layout[i].kind == RegisterKind::MidiConfig)
            values[i] = factoryWords(model, layout[i]);
}

} // namespace tova::sim
