/*
 * Lays out a keyboard's parameter bank by walking the kLayout table in order. Each row is a
 * register kind, a starting element, a count and a size in words. Rows whose condition the model
 * does not meet are skipped, and every register the other rows produce takes the next byte
 * address, counting up from kBankBase. The table's order is therefore both the index order and the
 * flash order, so inserting, removing or moving a row shifts the address of every register after
 * it.
 */
#include "sim/BankLayout.h"

namespace tova::sim
{

namespace
{

enum class Presence : uint8_t
{
    Always,
    Pedals,          // USB keyboards from boot loader 1.5
    MiscOptions,     // boot loader 1.5 and later
    AftertouchCurve, // firmware 2.1 and later
};

// Marks a row whose count is the model's keyCount rather than a fixed number; its elements then
// run 0 .. keyCount-1.
constexpr int kOnePerKey = -1;

struct LayoutRow
{
    RegisterKind kind;
    int firstElement;
    int count; // kOnePerKey: one register per key
    int words;
    Presence when;
};

using K = RegisterKind;
constexpr LayoutRow kLayout[] = {
    {K::UserCurve, 0, 4, 32, Presence::Always},
    {K::Gain, 0, kOnePerKey, 1, Presence::Always},
    {K::Gain, control::kPitchMinus, 3, 1, Presence::Always},
    {K::ExprPedalGain, control::kExprPedal, 1, 1, Presence::Pedals},
    {K::MidiConfig, 0, 1, 1, Presence::Always},
    {K::VelocityCurveIndex, 0, 1, 1, Presence::Always},
    {K::NoteToNoteLockTime, 0, 1, 1, Presence::Always},
    {K::NoteToAftertouchLockTime, 0, 1, 1, Presence::Always},
    {K::AftertouchPeriodTime, 0, 1, 1, Presence::Always},
    {K::ModPitchPeriodTime, 0, 1, 1, Presence::Always},
    {K::SmoothNoteTriggerTime, 0, 1, 1, Presence::Always},
    {K::NoteOnToNoteOffTime, 0, 1, 1, Presence::Always},
    {K::NoiseFloor, 0, 1, 1, Presence::Always},
    {K::AdcFilter, 0, 1, 1, Presence::Always},
    {K::OnOffCurveValue, 0, 1, 1, Presence::Always},
    {K::Assign, 0, kOnePerKey, 2, Presence::Always},
    {K::Assign, control::kPitchMinus, 3, 2, Presence::Always},
    {K::Assign, control::kExprPedal, 1, 2, Presence::Pedals},
    {K::Assign, control::kOctUp, 3, 2, Presence::Always},
    {K::Assign, control::kSustainPedal, 1, 2, Presence::Pedals},
    {K::MiscOptions, 0, 1, 1, Presence::MiscOptions},
    {K::AftertouchCurve, 0, 1, 32, Presence::AftertouchCurve},
};

// Maps a row's condition to the model's feature query; the final return false is reached only by a
// value outside the enum.
bool isPresent(Presence when, const KeyboardModel& model)
{
    switch (when)
    {
    case Presence::Always:
        return true;
    case Presence::Pedals:
        return model.hasPedals();
    case Presence::MiscOptions:
        return model.hasMiscOptions();
    case Presence::AftertouchCurve:
        return model.hasAftertouchCurve();
    }
    return false;
}

} // namespace

std::vector<RegisterSlot> buildBankLayout(const KeyboardModel& model)
{
    std::vector<RegisterSlot> slots;
    uint32_t address = kBankBase;
    for (const auto& row : kLayout)
    {
        if (!isPresent(row.when, model))
            continue;
        const int count = row.count == kOnePerKey ? model.keyCount : row.count;
        for (int i = 0; i < count; ++i)
        {
            slots.push_back({row.kind, row.firstElement + i, row.words, address});
            // Each word takes 4 bytes: the four user curves of 32 words take 128 bytes apiece, so
            // the first gain register sits at kBankBase + 512 (0x08080200).
            address += uint32_t(4 * row.words);
        }
    }
    return slots;
}

} // namespace tova::sim
