// SPDX-License-Identifier: GPL-3.0-or-later
// zelk-demo-shop: a local stand-in for the shop's web services. See demoshop/README.md.

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "demoshop/DemoShopServer.h"

namespace {

using zelk::demoshop::DemoShopOptions;
using zelk::demoshop::DemoShopServer;

// Turns the command line into server options, starts the server and sleeps until a termination
// signal asks it to stop. Parsing reports both help and mistakes through one message text, from
// which main picks the output stream and exit status. The signal mask has to be set before the
// server starts its threads, and the line announcing the port is printed only after a successful
// start.
const char* const kUsage =
    "usage: zelk-demo-shop [options]\n"
    "  --port N              port on 127.0.0.1 (default 8088; 0 picks a free one)\n"
    "  --data DIR            data folder (default: the installed or source data folder)\n"
    "  --log FILE            request log, one line per request (- for standard output)\n"
    "  --generated-stores N  serve a generated store directory of N stores\n"
    "  --delay MS            answer every request MS milliseconds late\n"
    "  --drop PATH           close the connection without answering for PATH (repeatable; PATH* is a "
    "prefix)\n"
    "  --error500 PATH       answer PATH with an HTML 500 page (repeatable; PATH* is a prefix)\n"
    "  --redirect-chain N    send every request through N redirects first\n"
    "  --pages-down          close the connection of every page request\n"
    "  --test-hooks          pages report their layout to the control endpoint (for UI tests)\n"
    "The server always listens on 127.0.0.1 only.\n";

// The whole text must be a number: "80x", "+80", an empty text and values too large for a long are
// refused, and "-5" parses but fails the range test. On false, out may already have been changed.
bool parseNumber(std::string_view text, long maximum, long& out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() && out >= 0 &&
           out <= maximum;
}

// Fills the options from the command line; false with a message on a mistake.
bool parseArguments(int argc, char** argv, DemoShopOptions& options, std::string& message) {
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            // main recognizes help by this message being exactly the usage text, so nothing may be
            // added to it.
            message = kUsage;
            return false;
        }
        if (flag == "--pages-down") {
            options.faults.pagesDown = true;
            continue;
        }
        if (flag == "--test-hooks") {
            options.testHooks = true;
            continue;
        }
        static const std::string_view valueFlags[] = {"--port",  "--data", "--log",      "--generated-stores",
                                                      "--delay", "--drop", "--error500", "--redirect-chain"};
        // Testing the name first reports a misspelled last option as unknown rather than as
        // lacking a value. A name added to this list also needs a branch below, or its value is
        // dropped silently.
        if (std::find(std::begin(valueFlags), std::end(valueFlags), flag) == std::end(valueFlags)) {
            message = "zelk-demo-shop: unknown option " + std::string(flag) + "\n" + kUsage;
            return false;
        }
        if (i + 1 >= argc) {
            message = "zelk-demo-shop: " + std::string(flag) + " needs a value\n";
            return false;
        }
        // The next argument is taken as it stands, even if it looks like an option: "--log
        // --delay" logs to a file named "--delay".
        std::string_view value = argv[++i];
        long number = 0;
        // Leaves the parsed value in number, or the message in place. The maximum passed in each
        // call also keeps the later cast within range.
        auto numeric = [&](long maximum) {
            if (!parseNumber(value, maximum, number)) {
                message = "zelk-demo-shop: " + std::string(flag) + " takes a number from 0 to " +
                          std::to_string(maximum) + "\n";
                return false;
            }
            return true;
        };
        if (flag == "--port") {
            if (!numeric(65535)) {
                return false;
            }
            options.port = static_cast<int>(number);
        } else if (flag == "--data") {
            options.dataDirectory = value;
        } else if (flag == "--log") {
            options.logPath = value;
        } else if (flag == "--generated-stores") {
            if (!numeric(1000000)) {
                return false;
            }
            options.generatedStores = static_cast<std::size_t>(number);
        } else if (flag == "--delay") {
            if (!numeric(600000)) {
                return false;
            }
            options.faults.delayMilliseconds = static_cast<int>(number);
        } else if (flag == "--drop" || flag == "--error500") {
            // A trailing "*" is stored with the path. Repeating these two options adds paths,
            // while repeating another value option replaces the earlier value.
            if (value.empty() || value.front() != '/') {
                message = "zelk-demo-shop: " + std::string(flag) + " takes a path beginning with /\n";
                return false;
            }
            (flag == "--drop" ? options.faults.dropPaths : options.faults.error500Paths).emplace_back(value);
        } else if (flag == "--redirect-chain") {
            // The same limit as ShopSite::kMaximumRedirectHops; change the two together.
            if (!numeric(100)) {
                return false;
            }
            options.faults.redirectHops = static_cast<int>(number);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    DemoShopOptions options;
    std::string message;
    if (!parseArguments(argc, argv, options, message)) {
        // Help goes to standard output with status 0, a mistake to standard error with 2; a failed
        // start below returns 1.
        bool help = message == kUsage;
        std::fputs(message.c_str(), help ? stdout : stderr);
        return help ? 0 : 2;
    }

    // The server's threads inherit this mask, so the termination signals reach only sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    DemoShopServer server(options);
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "zelk-demo-shop: %s\n", error.c_str());
        return 1;
    }
    // Scripts and tests wait for this line; with --port 0 it is where they learn the port.
    std::printf("zelk-demo-shop listening on http://127.0.0.1:%d\n", server.port());
    // Standard output to a pipe or file is buffered, so without the flush the line would stay
    // unseen while sigwait blocks.
    std::fflush(stdout);

    int received = 0;
    // A signal that arrived during the start is still pending and makes this return at once.
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
