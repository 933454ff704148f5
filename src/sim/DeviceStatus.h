/*
 * Status codes the simulated keyboard puts into its acknowledge replies, and statusByte, which
 * gives the raw byte a reply carries for one of them.
 */
#pragma once

#include <cstdint>

namespace tova::sim
{

// Status bytes the keyboard puts into its acknowledges.
enum class DeviceStatus : uint8_t
{
    Ok = 0,
    MissingMidiStatus = 1,
    ChecksumMismatch = 2,
    UnexpectedDataNumber = 3,
    UnalignedAddress = 4,
    AddressOutOfRange = 5,
    CannotErase = 6,
    ProgrammingError = 7,
    UnknownCommand = 8,
    CorruptedSysex = 9,
    WrongCommandSequence = 10,
    // The values are the bytes sent on the wire, so each enumerator keeps its explicit number and
    // 11 stays without a name.
    VerificationFailed = 12,
    WrongParameterIndex = 13,
    WrongParameterLength = 14,
    WrongParameterAddress = 15,
};

constexpr uint8_t statusByte(DeviceStatus s)
{
    return uint8_t(s);
}

} // namespace tova::sim
