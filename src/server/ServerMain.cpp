// tova-server: the firmware and application server the program talks to, serving a folder of
// releases on this machine.
#include "core/AppVersion.h"
#include "core/CommandLine.h"
#include "core/ServerRequests.h"
#include "server/DemoReleases.h"
#include "server/ServerRoutes.h"

#include <httplib.h>

#include <csignal>
#include <iostream>

namespace
{
using tova::OptionKind;
using namespace tova::server;

// Upper bound for --delay-ms, checked by the option table's range.
constexpr int kMaxDelayMs = 600000;

const char* const kUsage =
    R"(Usage: tova-server [options] DIR
       tova-server [options] --demo DIR

Serves the firmware releases in DIR over HTTP, as the program's firmware server. The first line
printed is the server's base address; every request is logged on a line of its own.

DIR/<product>/keyboard/<version>/      <product>: Tova, Tova25, Tova37, Tova25-Air, Tova37-Air
    whatsnew.txt                       the text shown to the user
    note.txt                           optional one-line note
    image-bl<B>.bin                    the image for boot loader B above 1.5 (image-bl1.6.bin)
    image-bl-old.bin                   the image for every boot loader up to 1.5
DIR/<product>/bluetooth/<version>/     whatsnew.txt, note.txt, image.bin (Air models)
DIR/FwAppChangesLog.txt, DIR/FwBluetoothChangesLog.txt   the change logs
DIR/serials.txt                        "SERIAL PRODUCT" lines for the product-name request

Options:
  --demo DIR            write a demo release of every product into DIR, then serve it
  --port N              the port (default 8357; 0 picks a free one)
  --host ADDRESS        the address to listen on (default 127.0.0.1)
  --app-version X.Y     the newest application (default 2.5); older ones are told of it
  --max-firmware X.Y    keyboards with newer firmware are told to update the application
  --fault NAME          misbehave: drop, slow, wrong-length, wrong-checksum, truncate, oversize
                        (repeatable)
  --delay-ms N          how long a slow answer waits (default 2000)
)";

const tova::CommandLine& commandLine()
{
    // A function-local static, so the option table is built on first use. Each entry gives the
    // name, its kind and, where present, its range and the description used for errors; the last
    // field on --fault lets it repeat.
    static const tova::CommandLine line({
        {"--help"},
        {"--demo", OptionKind::NonEmptyText},
        {"--port", OptionKind::Integer, 0, 65535, "a port"},
        {"--host", OptionKind::NonEmptyText},
        {"--app-version", OptionKind::Decimal, 0, 99.9, "a version"},
        {"--max-firmware", OptionKind::Decimal, 0, 99.9, "a version"},
        {"--fault", OptionKind::NonEmptyText, 0, 0, "", true},
        {"--delay-ms", OptionKind::Integer, 0, kMaxDelayMs, "a time in ms"},
    });
    return line;
}

// Set only while listen_after_bind runs, so a signal outside that window does nothing.
httplib::Server* running = nullptr;

// Installed for SIGINT and SIGTERM; stopping the server makes listen_after_bind return so main can
// exit.
void stopOnSignal(int)
{
    if (running != nullptr)
        running->stop();
}

int usageError(const juce::String& why)
{
    std::cerr << "tova-server: " << why << "\n" << kUsage;
    // Exit status 2 marks a usage error, apart from 1 for a failure at run time.
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray words;
    for (int i = 1; i < argc; ++i)
        words.add(juce::String::fromUTF8(argv[i]));
    const auto parsed = commandLine().parse(words);
    // --help is honoured only when the whole line parses; a bad option next to it still reports
    // the error.
    if (parsed.ok() && parsed.has("--help"))
    {
        std::cout << kUsage;
        return 0;
    }
    if (!parsed.ok())
        return usageError(parsed.error());

    const bool demo = parsed.has("--demo");
    // With --demo the folder comes from that option, so no positional is allowed; without it,
    // exactly one positional names the folder.
    if (parsed.positionals().size() != (demo ? 0 : 1))
        return usageError(demo ? "--demo DIR takes no other folder" : "which folder of releases? (DIR)");
    const auto folderText = demo ? parsed.text("--demo") : parsed.positionals()[0];
    // A relative DIR is resolved against the working directory, and an absolute one is taken as it
    // is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(folderText);

    ServerSettings settings;
    settings.releases = ReleaseFolder(folder);
    // The default is this build's application version, converted from its text.
    settings.newestApplication =
        float(parsed.decimal("--app-version", juce::String(tova::kApplicationVersion).getDoubleValue()));
    // Passing the current field as the default keeps the ServerSettings default when the option is
    // absent.
    settings.newestFirmwareSupported =
        float(parsed.decimal("--max-firmware", settings.newestFirmwareSupported));
    settings.delayMs = int(parsed.integer("--delay-ms", settings.delayMs));
    for (const auto& name : parsed.all("--fault"))
    {
        // Fault names must match a kFaultNames entry exactly; addIfNotAlreadyThere makes naming a
        // fault twice harmless.
        const auto* known = std::find_if(std::begin(kFaultNames), std::end(kFaultNames),
                                         [&](const FaultName& f) { return name == f.name; });
        if (known == std::end(kFaultNames))
            return usageError("unknown fault " + name.quoted());
        settings.faults.addIfNotAlreadyThere(known->fault);
    }

    // The demo tree is written before serving; without --demo the folder must already exist.
    if (demo)
    {
        if (const auto error = writeDemoReleases(folder); error.isNotEmpty())
        {
            std::cerr << "tova-server: " << error << "\n";
            return 1;
        }
    }
    else if (!folder.isDirectory())
    {
        std::cerr << "tova-server: no folder " << folder.getFullPathName() << "\n";
        return 1;
    }

    httplib::Server server;
    addRoutes(server, settings);
    const auto host = parsed.text("--host", "127.0.0.1").toStdString();
    const int wanted = int(parsed.integer("--port", tova::kReferenceServerPort));
    const int port =
        wanted == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, wanted) ? wanted : -1);
    if (port <= 0)
    {
        std::cerr << "tova-server: cannot listen on " << host << ":" << wanted << "\n";
        return 1;
    }
    // Printed first and flushed by endl, so a process reading stdout learns the address, including
    // a port the system chose.
    std::cout << "http://" << host << ":" << port << "/" << std::endl;

    running = &server;
    std::signal(SIGINT, stopOnSignal);
    std::signal(SIGTERM, stopOnSignal);
    // Blocks while serving requests, until the signal handler stops the server or listening fails.
    const bool ok = server.listen_after_bind();
    running = nullptr;
    return ok ? 0 : 1;
}
