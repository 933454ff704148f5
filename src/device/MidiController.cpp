#include "device/MidiController.h"

#include "core/FullReadList.h"
#include "core/LinkCode.h"

namespace tova
{

namespace
{

constexpr int kTickMs = 1000;

// Roles nobody plays: the controller never tests for a missing one.
struct NullRoles : ControllerHost
{
    RegisterOwner* ownerForRegister(int) override { return nullptr; }
    void refreshConnectionState() override {}
    void showTransferProgress(int) override {}
    void hideBusyOverlay() override {}
    void showMessageBox(MessageIcon, const juce::String&, const juce::String&) override {}
    void showBluetoothResult(const juce::String&) override {}
    void bluetoothUpdateEnded() override {}
    void fillKeyboardChooser(int) override {}
    int selectedKeyboard() const override { return 0; }
};

NullRoles nullRoles;

std::mutex instanceLock;
std::unique_ptr<MidiController> instance;

// The device byte tells the model where the port name cannot (Vexlink adapter, Windows XP).
void applyModelFromDeviceByte(DeviceIdentity& identity, uint8_t deviceByte)
{
    struct Model
    {
        int keyCount;
        bool isAir;
    };
    static constexpr Model models[] = {{25, false}, {25, false}, {37, false}, {25, true}, {37, true}};
    if (deviceByte < std::size(models))
    {
        identity.keyCount = models[deviceByte].keyCount;
        identity.isAir = models[deviceByte].isAir;
    }
}
} // namespace

MidiController::MidiController()
{
    setHost(nullptr);
    registerMap = buildRegisterMap(currentIdentity);
    transferQueue.fill(kQueueEnd);
}

MidiController::~MidiController()
{
    stopTimer();
    cancelPendingUpdate();
    closePorts();
}

MidiController& MidiController::getInstance()
{
    std::lock_guard<std::mutex> lock(instanceLock);
    if (instance == nullptr)
        instance = std::make_unique<MidiController>();
    return *instance;
}

void MidiController::deleteInstance()
{
    std::unique_ptr<MidiController> doomed;
    {
        std::lock_guard<std::mutex> lock(instanceLock);
        doomed = std::move(instance);
    }
}

void MidiController::setHost(ControllerHost* newHost)
{
    setConnectionRole(newHost);
    setTransferRole(newHost);
    setReporterRole(newHost);
    setFirmwareRole(newHost);
    setBluetoothRole(newHost);
    setChooserRole(newHost);
}

void MidiController::setConnectionRole(ConnectionRole* role)
{
    connection = role != nullptr ? role : &nullRoles;
}

void MidiController::setTransferRole(TransferRole* role)
{
    transfer = role != nullptr ? role : &nullRoles;
}

void MidiController::setReporterRole(ReporterRole* role)
{
    reporter = role != nullptr ? role : &nullRoles;
}

void MidiController::setFirmwareRole(FirmwareRole* role)
{
    firmware = role != nullptr ? role : &nullRoles;
}

void MidiController::setBluetoothRole(BluetoothRole* role)
{
    bluetooth = role != nullptr ? role : &nullRoles;
}

void MidiController::setChooserRole(ChooserRole* role)
{
    chooser = role != nullptr ? role : &nullRoles;
}

void MidiController::setPortBackend(std::shared_ptr<MidiPortBackend> backend)
{
    closePorts();
    ports = std::move(backend);
}

//==============================================================================
// Detection

void MidiController::startDetection()
{
    auto os = juce::SystemStats::getOperatingSystemName();
    isWindowsXP = os == "WinXP" || os == "Windows XP";
    if (!isTimerRunning())
    {
        startTimer(kTickMs);
        // A keyboard already plugged in is looked for at once, not a tick later; the first tick
        // then looks for the boot loader.
        connectNow();
    }
}

void MidiController::tick()
{
    if (gate.tick())
        onReplyTimeout();

    if (isWindowsXP && chooser->xpPortListsEmpty())
    {
        if (ports != nullptr)
            chooser->xpFillPortSelectors(ports->inputNames(), ports->outputNames());
        return;
    }

    scanBootLoader = !scanBootLoader;
    if (isWindowsXP && connected)
        return; // no loss detection on Windows XP
    scan(scanBootLoader);
}

void MidiController::connectNow()
{
    scanBootLoader = false;
    scan(false);
}

void MidiController::scan(bool bootLoader)
{
    const auto& requested = bootLoader ? PortScanner::kBootLoaderPort : PortScanner::kAnyKeyboard;
    connected = bootLoader ? blConnected : kbdConnected;

    // On Windows XP a scan gives the selected index, 0 included; -1 is its failure.
    const int failure = isWindowsXP ? -1 : 0;
    const int found = scanPorts(requested, true);
    const int foundOutputs = found > failure ? scanPorts(requested, false) : failure;
    if (found <= failure || foundOutputs <= failure)
    {
        if (connected)
        {
            // The keyboard went away. The running operation hears of it (code 17) before its
            // reply time-out expires, so a read or write never ends silently; the expiry then
            // empties the queue and hides the overlay of whatever else was waiting (a reset).
            connected = false;
            resetConnection(true);
            if (gate.isArmed())
            {
                transferEngine.emptyQueue();
                transfer->hideBusyOverlay();
            }
            gate.clear();
        }
        return;
    }

    int inputIndex = -1, outputIndex = -1;
    if (isWindowsXP)
    {
        inputIndex = found;
        outputIndex = foundOutputs;
    }
    else
    {
        if (scanner.inputCount() != scanner.outputCount())
            return;

        // The port's flags seed the next identification; while connected, the identified
        // record stays as the keyboard described itself.
        const int count = scanner.inputCount();
        auto take = [&](int entry, bool identityToo)
        {
            const bool inRange = scanner.has(entry);
            inputIndex = inRange ? scanner.input(entry).inputIndex : 0;
            outputIndex = inRange ? scanner.output(entry) : 0;
            if (identityToo && inRange)
                currentIdentity = scanner.input(entry).identity;
        };

        // The keyboard being updated comes back as the boot loader's port, counted on its own:
        // that is the awaited restart, not another keyboard.
        const bool restartAwaited = bootLoader && fwProgrammingInProgress;
        if (count != previousCount && previousCount > 0 && !restartAwaited &&
            endTransfers(code(LinkCode::NotFound)))
            scanPorts(requested, true); // the ports' identity copies start from no keyboard again

        if (count > 1)
        {
            if (count != previousCount)
            {
                chooser->fillKeyboardChooser(count);
                previousCount = count;
                selectedDevice = 0;
                take(0, true);
                connected = false;
            }
            else
            {
                selectedDevice = chooser->selectedKeyboard();
                take(selectedDevice, !connected);
            }
        }
        else
        {
            selectedDevice = 0;
            if (previousCount != 1)
            {
                chooser->fillKeyboardChooser(1);
                previousCount = 1;
                connected = false;
            }
            take(0, !connected);
        }
    }

    if (connected || inputIndex == -1 || outputIndex == -1)
        return;
    if (!openPorts(inputIndex, outputIndex))
        return;
    send(sysex::buildIdentify(), kReplyTicks);
}

// One scan for inputs and one for outputs; on Windows XP the user's choice in the device panel
// stands for both.
int MidiController::scanPorts(const juce::String& requested, bool inputs)
{
    if (isWindowsXP)
    {
        // Port names do not tell the model there: the user's choice in the device panel counts.
        if (chooser->xpPortListsEmpty())
            return -1;
        return inputs ? chooser->xpSelectedInput() : chooser->xpSelectedOutput();
    }
    auto found = PortScanner::Found::Ports;
    const int count = scanner.scan(ports.get(), requested, inputs, currentIdentity, found);
    if (found == PortScanner::Found::BootLoaderInStead && inputs)
        chooser->fillKeyboardChooser(0);
    return count;
}

bool MidiController::openPorts(int inputIndex, int outputIndex)
{
    closePorts();
    if (ports == nullptr)
        return false;

    const uint32_t opening = ++generation;
    input = ports->openInput(inputIndex,
                             [this, opening](const juce::MidiMessage& message)
                             {
                                 {
                                     std::lock_guard<std::mutex> lock(incomingLock);
                                     incoming.push_back({message, opening, sentCount.load()});
                                 }
                                 incomingEvent.signal();
                                 triggerAsyncUpdate();
                             });
    output = ports->openOutput(outputIndex);
    if (input == nullptr || output == nullptr)
    {
        closePorts();
        return false;
    }
    openInputIndex = inputIndex;
    openOutputIndex = outputIndex;
    return true;
}

void MidiController::closePorts()
{
    input.reset(); // stops its callback before returning
    output.reset();
    ++generation; // whatever the old ports left in the queue is stale
    openInputIndex = openOutputIndex = -1;
}

juce::StringArray MidiController::keyboardPortNames() const
{
    return scanner.inputNames();
}

// The keyboard count changed: which keyboard answers on the pair opened next is not known until
// it identifies itself. Whatever ran ends as for an unplugged keyboard, and until an identity
// arrives the link holds no keyboard (default identity and map), so nothing goes out with the
// previous keyboard's device byte or register numbers.
bool MidiController::endTransfers(int code)
{
    const bool running = isBusy() || readBackRunning || fwProgrammingInProgress || btUpdateInProgress;
    if (!kbdConnected && !blConnected && !running && !gate.isArmed())
        return false;
    if (resetInProgress && !kbdConnected && !blConnected)
        transfer->transferFinished(TransferKind::Reset, code, -1);
    resetConnection(true);
    resetInProgress = false;
    if (gate.isArmed())
    {
        transferEngine.emptyQueue();
        transfer->hideBusyOverlay();
    }
    gate.clear();
    deviceByte = 0;
    registerMap = buildRegisterMap(currentIdentity);
    connection->refreshConnectionState();
    return true;
}

void MidiController::resetConnection(bool notify)
{
    blConnected = kbdConnected = false;

    if (notify)
    {
        const int gone = code(LinkCode::NotFound);
        if (fwProgrammingInProgress)
            reportResult(gone);
        else if (writeInProgress)
            transferEngine.writeDone(gone);
        else if (readInProgress)
            transferEngine.readDone(gone);
        else if (btUpdateInProgress)
            reportBluetoothResult(gone);
        if (resetInProgress)
            transfer->transferFinished(TransferKind::Reset, gone, -1);
    }

    currentIdentity = DeviceIdentity{};
    fwStep = 0;
    btStep = 0;
    // After the operation's report: a Bluetooth failure report still finds the panel's state.
    connection->connectionReset();
    connection->refreshConnectionState();
    readInProgress = writeInProgress = readAllInProgress = readBackRunning = false;
    btUpdateInProgress = fwProgrammingInProgress = false;
}

//==============================================================================
// Requests and replies

int MidiController::send(const sysex::Request& request, int timeoutTicks)
{
    if (!request.ok())
        return request.code;

    expectedDeviceByte = request.expectedDeviceByte;
    lastRequest = request.bytes;
    gate.expect(request.bytes[size_t(sysex::kCommandOffset)], registerMap.registerLength[currentRegister],
                timeoutTicks);
    // Counted before sending: a simulated keyboard may answer inside send().
    ++sentCount;
    if (output != nullptr)
        output->send(juce::MidiMessage(request.bytes.data(), int(request.bytes.size())));
    return 0;
}

bool MidiController::waitForIncoming(int ms)
{
    {
        std::lock_guard<std::mutex> lock(incomingLock);
        if (!incoming.empty())
            return true;
    }
    incomingEvent.wait(ms);
    std::lock_guard<std::mutex> lock(incomingLock);
    return !incoming.empty();
}

void MidiController::dispatchIncoming()
{
    std::vector<Incoming> batch;
    {
        std::lock_guard<std::mutex> lock(incomingLock);
        batch.swap(incoming);
        incomingEvent.reset();
    }
    for (const auto& item : batch)
        handleMessage(item);
    flushReport();
}

void MidiController::handleMessage(const Incoming& item)
{
    if (item.generation != generation.load())
        return; // from ports closed since

    const auto& message = item.message;
    if (!message.isSysEx())
    {
        // Live playing: matched to controls by whoever listens. A copy is called, so the
        // listener may replace itself while it runs.
        if (liveListener)
            if (auto listener = liveListener)
                listener(message);
        return;
    }

    const auto* data = message.getRawData();
    const auto size = size_t(message.getRawDataSize());
    sysex::ParseContext context;
    context.expectedDeviceByte = expectedDeviceByte;
    context.expectedWords = registerMap.registerLength[currentRegister];
    context.firmwareVersion = currentIdentity.firmwareVersion;
    const auto reply = sysex::parseReply(data, size, context);
    if (reply.kind == sysex::ReplyKind::Dropped)
        return;

    // One answer per request: a reply that arrived before the latest request went out, or a
    // second copy of an answer already taken, belongs to nothing still waiting. Identity, read,
    // write and reset replies must also fit the request waiting, by kind and (read) length.
    using sysex::ReplyKind;
    const bool unsolicited = reply.kind == ReplyKind::EmcTestError ||
                             reply.kind == ReplyKind::ConnectionIntervalError ||
                             reply.kind == ReplyKind::Unknown;
    auto verdict = ReplyGate::Verdict::Answer;
    if (ReplyGate::isGated(reply.kind))
    {
        const int words = reply.kind == ReplyKind::Read ? ReplyGate::readReplyWords(data, size) : 0;
        verdict = gate.judge(reply.kind, words);
        if (item.sentBefore != sentCount.load())
            verdict = ReplyGate::Verdict::Stray;
        if (verdict == ReplyGate::Verdict::Stray)
        {
            transfer->unmatchedReply(reply.kind);
            return;
        }
    }
    else if (!unsolicited && (item.sentBefore != sentCount.load() || item.sentBefore == 0))
        return;

    // The answer to an identity request names the keyboard's device byte. A report the keyboard
    // sends on its own (or the Bluetooth chip's, device 5) answers nothing and names nothing.
    if (expectedDeviceByte == sysex::kAnyDevice && !unsolicited)
    {
        deviceByte = reply.deviceByte;
        if (currentIdentity.viaVexlink || isWindowsXP)
            applyModelFromDeviceByte(currentIdentity, reply.deviceByte);
        if (!currentIdentity.viaVexlink)
            currentIdentity.viaBle = false;
    }

    handleReply(reply, verdict);
}

void MidiController::handleReply(const sysex::Reply& reply, ReplyGate::Verdict verdict)
{
    using sysex::ReplyKind;
    if (reply.kind == ReplyKind::Unknown || reply.kind == ReplyKind::Dropped)
        return;

    // What the reply comes to: 0 when it is handled without error. Only such a reply ends its
    // request's time-out, and it must do so before handling it: handling may send the next
    // request of a queue, whose own time-out must stay armed. An error leaves the time-out
    // armed; its expiry then finds the operation already ended.
    int result = reply.code;
    switch (reply.kind)
    {
    case ReplyKind::EmcTestError:
    case ReplyKind::ConnectionIntervalError:
        result = code(LinkCode::Sequence); // reports of their own: the request waiting keeps its time-out
        break;
    case ReplyKind::BtStatus:
    case ReplyKind::BtConnectionParams:
        result = 0;
        break;
    case ReplyKind::BootLoaderAck:
        // After its step timed out, or with no programming step to answer: out of sequence.
        result = fwTimedOut || fwStep == 0 ? code(LinkCode::Sequence) : reply.code;
        break;
    case ReplyKind::BtAck:
        result = btTimedOut ? code(LinkCode::Sequence) : reply.code;
        break;
    default:
        break;
    }
    const bool gated = ReplyGate::isGated(reply.kind);
    // A corrupted identity tells nothing: it is not taken, and the request is repeated two ticks
    // later.
    if (gated && !(reply.kind == ReplyKind::Identity && reply.code != 0))
        gate.taken(verdict, result == 0);
    else if (!gated && result == 0)
        gate.answeredUngated();
    const bool late = verdict == ReplyGate::Verdict::Late;

    switch (reply.kind)
    {
    case ReplyKind::Identity:
        if (reply.code != 0)
            return;
        handleIdentity(reply);
        break;
    case ReplyKind::Read:
        // A late answer is still the register's value, but its queue has ended; a late error
        // belongs to nothing running.
        if (reply.code == 0)
            std::copy(reply.words.begin(), reply.words.begin() + reply.wordCount, receiveArea.begin());
        if (late)
        {
            if (reply.code == 0)
                transferEngine.takeReadValue();
            break;
        }
        transferEngine.readDone(reply.code);
        break;
    case ReplyKind::WriteAck:
        // The write it answers was given up and its register read back since.
        if (late)
        {
            transfer->unmatchedReply(reply.kind);
            break;
        }
        transferEngine.writeDone(reply.code);
        break;
    case ReplyKind::ResetAck:
        handleResetAck(reply, late);
        break;
    case ReplyKind::BootLoaderAck:
        if (fwTimedOut)
            break; // the step it answers has been given up
        if (is(reply.code, LinkCode::Refused))
        {
            if (fwProgrammingInProgress)
                reportResult(code(LinkCode::Refused));
        }
        else if (!reply.bootLoaderFlag || fwStep == 0) // not from the boot loader, or nothing programmed
            reportResult(code(LinkCode::Sequence));
        else
            firmwareProgrammer.acknowledged(reply.code);
        break;
    case ReplyKind::BtAck:
        if (btTimedOut)
            break;
        if (is(reply.code, LinkCode::Refused))
        {
            if (btUpdateInProgress)
                reportBluetoothResult(code(LinkCode::Refused));
        }
        else if (reply.bootLoaderFlag) // the chip is updated through the running keyboard only
            reportBluetoothResult(code(LinkCode::Sequence));
        else
            bluetoothProgrammer.acknowledged(reply.status);
        break;
    case ReplyKind::BtStatus:
        bluetooth->bluetoothInfoReceived(reply.btSerial, reply.btFirmwareVersion, reply.btStackVersion);
        break;
    case ReplyKind::BtConnectionParams:
        bluetooth->bluetoothConnectionReceived(reply.intervalMin, reply.intervalMax, reply.intervalCurrent,
                                               reply.statusFlags);
        break;
    case ReplyKind::EmcTestError:
    case ReplyKind::ConnectionIntervalError:
        if (reply.errorNumber != 0)
        {
            const auto what = reply.kind == ReplyKind::EmcTestError
                                  ? "[Error while setting EMC frequency test]"
                                  : "[Error while updating connection interval]";
            reporter->showMessageBox(MessageIcon::Warning, registerMap.modelName + " Error",
                                     juce::String(what) + "\n\nError " + juce::String(reply.errorNumber));
        }
        break;
    default:
        break;
    }
}

void MidiController::handleIdentity(const sysex::Reply& reply)
{
    currentIdentity.serial = reply.serial;
    currentIdentity.bootLoaderVersion = reply.bootLoaderVersion;
    currentIdentity.firmwareVersion = reply.firmwareVersion;
    currentIdentity.bootLoaderMode = reply.bootLoaderMode;
    currentIdentity.reservedByte = reply.reservedByte;

    if (reply.bootLoaderMode)
    {
        // The boot loader answering in the middle of a programming run is a sequence error.
        if (fwStep == 0)
            fwStep = 1;
        else
            reportResult(code(LinkCode::Sequence));
    }

    blConnected = reply.bootLoaderMode;
    kbdConnected = !reply.bootLoaderMode;
    connected = true;

    if (reply.bootLoaderMode)
    {
        applyModelName(currentIdentity, registerMap);
        connection->refreshConnectionState();
        connection->markHelpPageNotLoaded();
        deviceByte = 0;
        if (fwStep == 1)
        {
            if (firmwareFileChecked)
            {
                firmware->bootLoaderIdentified();
                if (const int result = firmwareProgrammer.startBootLoader(); result != 0)
                    reportResult(result);
            }
            else if (currentIdentity.bootLoaderVersion < 1.5f)
                firmware->pressFirmwareUpgradeButton();
            else
                firmware->chooseDeviceType(currentIdentity.serial);
        }
        return;
    }

    if (currentIdentity.bootLoaderVersion < 1.5f)
        deviceByte = 0;
    // Running its firmware again in the middle of programming: the finish was carried out but
    // its acknowledge lost, the keyboard restarted, or the restart never reached the boot loader
    // (step 0). Either way the run is not confirmed, and nothing is left waiting for it.
    if (fwProgrammingInProgress)
        reportResult(code(fwStep == 4 ? LinkCode::NoAnswer : LinkCode::Sequence));
    fwStep = 0;
    // The map is rebuilt before the panels refresh, so they lay out from a consistent map.
    registerMap = buildRegisterMap(currentIdentity);
    applyModelName(currentIdentity, registerMap);
    connection->refreshConnectionState();
    connection->markHelpPageNotLoaded();
    connection->keyboardIdentified();

    const auto pendingReset = firmware->resetSerial();
    if (pendingReset != "NoSerial" && pendingReset == currentIdentity.serial)
    {
        firmware->clearResetSerial();
        firmware->factoryResetAfterUpgrade();
    }
    else if (readAllOnIdentify)
        readAllRegisters();
}

// A late acknowledge (after the reset's time-out) still reaches the panels; its transfer has
// already been reported as ended.
void MidiController::handleResetAck(const sysex::Reply& reply, bool late)
{
    auto finished = [&](int status)
    {
        if (!late)
            transfer->transferFinished(TransferKind::Reset, status, -1);
    };
    const bool withSubCode = versionAbove(currentIdentity.firmwareVersion, 1.25);
    const int status = reply.code;
    if (!withSubCode || reply.subCode == sysex::kResetEverything)
    {
        firmware->resetDone(status);
        finished(status);
        return;
    }
    if (reply.subCode == sysex::kResetAssignments)
    {
        firmware->assignmentsResetResult(status);
        finished(status);
        return;
    }
    reporter->showMessageBox(MessageIcon::Warning, registerMap.modelName + " Error",
                             "[Reset all]\n\n" + sysex::errorText(status));
    firmware->enablePanels();
    resetInProgress = false;
    finished(status != 0 ? status : code(LinkCode::Refused));
}

int MidiController::sendReset(uint8_t subCode, int timeoutTicks)
{
    if (!kbdConnected)
        return code(LinkCode::NotFound);
    resetInProgress = true;
    const int code = send(sysex::buildReset(requestContext(), subCode), timeoutTicks);
    if (code != 0)
        resetInProgress = false;
    return code;
}

void MidiController::onReplyTimeout()
{
    const bool unanswered = gate.expire();
    if (fwProgrammingInProgress)
    {
        firmwareProgrammer.timedOut();
        return;
    }
    if (btUpdateInProgress)
    {
        // The chip's update is never left to end silently: the user is told it failed.
        reportBluetoothResult(code(LinkCode::NoAnswer));
        return;
    }
    transferEngine.timedOut(unanswered);
}

//==============================================================================
// Transfer engine (TransferEngine)

void MidiController::startRead()
{
    transferEngine.startRead();
}

void MidiController::startWrite()
{
    transferEngine.startWrite();
}

void MidiController::startReadQueue(const std::vector<int>& registers)
{
    transferEngine.startReadQueue(registers);
}

void MidiController::startWriteQueue(const std::vector<int>& registers)
{
    transferEngine.startWriteQueue(registers);
}

void MidiController::readRegister(int index)
{
    transferEngine.readRegister(index);
}

void MidiController::writeRegister(int index, bool send)
{
    transferEngine.writeRegister(index, send);
}

void MidiController::readAllRegisters()
{
    transferEngine.readAllRegisters();
}

std::vector<int> MidiController::fullRegisterList()
{
    return tova::fullRegisterList(registerMap, currentIdentity);
}

//==============================================================================
// Reporting

void MidiController::reportMessage(const juce::String& text, int code)
{
    reportText = text;
    reportCode = code;
    reportPending = true;
    triggerAsyncUpdate();
}

void MidiController::flushReport()
{
    if (!reportPending)
        return;
    reportPending = false;
    reporter->showMessageBox(reportCode == 0 ? MessageIcon::Info : MessageIcon::Warning, "Tova Info",
                             reportText);
}

void MidiController::reportResult(int code)
{
    firmwareProgrammer.reportResult(code);
}

int MidiController::startBluetoothUpdate(const juce::MemoryBlock& image)
{
    return bluetoothProgrammer.start(image);
}

int MidiController::requestBluetoothInfo()
{
    if (!kbdConnected)
        return code(LinkCode::NotFound);
    return send(sysex::buildBtStatus(requestContext()), 0);
}

int MidiController::requestBluetoothConnection()
{
    if (!kbdConnected)
        return code(LinkCode::NotFound);
    return send(sysex::buildBtConnectionParams(requestContext()), kReplyTicks);
}

int MidiController::updateFirmware(std::vector<uint8_t> image)
{
    if (image.empty())
        return code(LinkCode::Refused);
    setFirmwareImage(std::move(image));
    const int result = restartIntoBootLoader();
    if (result == 0 && blConnected)
        return startBootLoader();
    if (result != 0)
        firmwareFileChecked = false;
    return result;
}

void MidiController::reportBluetoothResult(int code)
{
    bluetoothProgrammer.reportResult(code);
}

} // namespace tova
