/*
 * Runs the program from its arguments: run answers help, sends "serve" and "key" to their
 * commands, and turns exceptions into exit statuses, 2 with the usage text for
 * std::invalid_argument and 1 for anything else. Arguments are first split into positional words
 * and name/value pairs. serveConfig applies the pairs in order to a ServerConfig, while the key
 * commands open the database under the data directory themselves. serve builds the server, binds
 * it, prints where it listens and runs it, with a signal watcher whose first signal calls stop.
 */
#include "pellix-server/CommandLine.hpp"

#include "pellix-server/Database.hpp"
#include "pellix-server/KeyRing.hpp"
#include "pellix-server/Server.hpp"
#include "pellix-server/SignalWatcher.hpp"

#include "PellixKit/net/Url.hpp"
#include "PellixKit/records/Expiry.hpp"
#include "PellixKit/records/IsoDate.hpp"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace pellix::server::CommandLine {

namespace {

// Printed to out when help is asked for, and to err after a usage mistake.
constexpr std::string_view usage =
    R"(usage: pellix-server serve --listen HOST:PORT --data DIR [--public-url URL] [options]
       pellix-server key add --plan free|pro --data DIR
       pellix-server key list --data DIR
       pellix-server key revoke NUMBER|KEY --data DIR

serve options (sizes in decimal units such as 25MB or 1GB; durations such as 90m, 24h, 30d):
  --listen HOST:PORT               address to listen on (port 0 picks a free one)
  --data DIR                       where the database and the stored files live
  --public-url URL                 base of the file links (default http://HOST:PORT/)
  --trust-proxy CIDR[,CIDR...]     reverse proxies whose X-Forwarded-For or Forwarded names
                                   the client, for the per-address limit (none)
  --anonymous-max-file SIZE        largest file without a key (25MB)
  --anonymous-keep DURATION        how long files without a key are kept (24h)
  --free-max-file SIZE             largest file with a free key (100MB)
  --free-keep DURATION             how long a free key's files are kept (30d)
  --free-quota SIZE                storage per free key (1GB)
  --pro-max-file SIZE              largest file with a pro key (1GB)
  --pro-keep DURATION|forever      how long a pro key's files are kept (forever)
  --pro-quota SIZE                 storage per pro key (100GB)
  --anonymous-uploads-per-minute N uploads without a key per address and minute, 0 for no limit (30)
  --sweep-every DURATION           how often expired files are removed (1m)
  --head-timeout SECONDS           time allowed for a whole request head, and for silence between requests (10)
  --body-timeout SECONDS           silence allowed in the middle of a body (30)
  --max-connections N              connections at once in all (1000)
  --max-connections-per-address N  connections at once from one address (256)
  --max-head-bytes SIZE            largest request head (32KB)
  --max-headers N                  most header lines in a request (100)
  --threads N                      threads serving connections (4)
)";

// "25MB" gives 25,000,000. Zero is refused along with anything parseSize cannot read, so every
// size limit is at least one byte.
std::int64_t size(const std::string& option, const std::string& value) {
    const auto bytes = parseSize(value);
    if (!bytes || *bytes <= 0) {
        throw std::invalid_argument(option + " takes a size such as 25MB, not \"" + value + "\"");
    }
    return *bytes;
}

// 0 stands for keeping forever and is accepted only where foreverAllowed is set, which serveConfig
// does for --pro-keep alone; there "forever" and "0" both give it.
std::int64_t keep(const std::string& option, const std::string& value, bool foreverAllowed) {
    if (foreverAllowed && (value == "forever" || value == "0")) {
        return 0;
    }
    const auto duration = Expiry::parse(value);
    if (!duration) {
        throw std::invalid_argument(option + " takes a duration such as 24h or 30d, not \"" +
                                    value + "\"");
    }
    return duration->count();
}

std::size_t count(const std::string& option, const std::string& value, bool zeroAllowed) {
    // parseSize would take "5KB" as 5000, so the digit-only check keeps counts to plain numbers
    // and also rejects any sign.
    const auto number = parseSize(value);
    if (!number || value.find_first_not_of("0123456789") != std::string::npos ||
        (*number == 0 && !zeroAllowed)) {
        throw std::invalid_argument(option + " takes a whole number" +
                                    (zeroAllowed ? "" : " above 0") + ", not \"" + value + "\"");
    }
    return static_cast<std::size_t>(*number);
}

// Positional words and name/value pairs, both in command-line order. A repeated name appears
// twice, and code that applies the pairs in order keeps the last one.
struct Options {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> named;
};

Options split(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Anything starting with "--" is an option, written either "--name=value" or "--name
        // value". In the second form the next word is taken whatever it is, so "--data --threads"
        // sets the data directory to "--threads".
        if (argument.rfind("--", 0) == 0) {
            const auto equals = argument.find('=');
            if (equals != std::string::npos) {
                options.named.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
            } else if (i + 1 < arguments.size()) {
                options.named.emplace_back(argument, arguments[++i]);
            } else {
                // A final option with no '=' and nothing after it is a usage mistake.
                throw std::invalid_argument(argument + " needs a value");
            }
        } else {
            options.positional.push_back(argument);
        }
    }
    return options;
}

// Key commands accept only --data and --plan. The last --data wins, and --plan passes here for
// every action although only add reads it.
std::string dataDir(const Options& options) {
    std::string dir;
    for (const auto& [name, value] : options.named) {
        if (name == "--data") {
            dir = value;
        } else if (name != "--plan") {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    if (dir.empty()) {
        throw std::invalid_argument("--data DIR is needed");
    }
    return dir;
}

int keyCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    const Options options = split(arguments);
    if (options.positional.empty()) {
        throw std::invalid_argument("key needs add, list or revoke");
    }
    const std::string& action = options.positional.front();
    const std::filesystem::path dir = dataDir(options);
    // The directory is made before opening, because SQLite creates the database file but not the
    // directories above it.
    std::filesystem::create_directories(dir);
    Database db(dir / "pellix.sqlite3");
    KeyRing keys(db);
    const SystemClock clock;
    if (action == "add" && options.positional.size() == 1) {
        // With several --plan options the last one wins, and an invalid one throws as soon as it
        // is seen.
        std::optional<PlanKind> plan;
        for (const auto& [name, value] : options.named) {
            if (name == "--plan") {
                plan = planNamed(value);
                if (!plan) {
                    throw std::invalid_argument("--plan is free or pro, not \"" + value + "\"");
                }
            }
        }
        if (!plan) {
            throw std::invalid_argument("key add needs --plan free or --plan pro");
        }
        out << keys.add(*plan, clock.now()) << '\n';
        return 0;
    }
    if (action == "list" && options.positional.size() == 1) {
        for (const auto& key : keys.list()) {
            // Tab-separated columns: id, plan name, creation date in ISO form and fingerprint,
            // plus "revoked" as a fifth column only for revoked keys.
            out << key.id << '\t' << planName(key.plan) << '\t' << IsoDate::format(key.createdAt)
                << '\t' << key.fingerprint << (key.revoked ? "\trevoked" : "") << '\n';
        }
        return 0;
    }
    // Exactly one word must follow revoke, a key number or the key itself. Any other shape falls
    // through to the usage error below.
    if (action == "revoke" && options.positional.size() == 2) {
        if (!keys.revoke(options.positional[1], clock.now())) {
            // Not a usage mistake: the command was right, the key is not there.
            throw std::runtime_error("No live key matches " + options.positional[1] +
                                     "; \"pellix-server key list --data " + dir.string() +
                                     "\" shows the keys and which are revoked.");
        }
        return 0;
    }
    throw std::invalid_argument("key takes add --plan PLAN, list, or revoke NUMBER|KEY");
}

int serve(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // The options are parsed first, so a usage mistake ends the command before signals are watched
    // or any server exists.
    const ServerConfig config = serveConfig(arguments);
    std::unique_ptr<Server> server;
    std::atomic<bool> stopAsked{false};
    // Before any other thread exists, so that the signals reach this one watcher.
    const SignalWatcher signals([&](int) {
        // exchange returns the earlier value, so only the first signal prints and calls stop;
        // later signals return at once.
        if (stopAsked.exchange(true)) {
            return;
        }
        err << "pellix-server: stopping\n" << std::flush;
        server->stop();
    });
    const SystemClock clock;
    server = std::make_unique<Server>(config, clock);
    server->bind();
    out << "listening on " << server->listeningUrl();
    if (!config.publicUrl.empty()) {
        out << ", public URL " << server->publicUrl();
    }
    out << std::endl;
    server->run();
    server.reset();
    return 0;
}

} // namespace

// Suffixes are tried in the order KB, MB, GB, then B, because "KB" also ends in "B". "25MB" leaves
// "25" with unit 1,000,000 and gives 25,000,000, while "512" has no suffix and stays 512.
std::optional<std::int64_t> parseSize(std::string_view text) {
    std::int64_t unit = 1;
    for (const auto& [suffix, factor] :
         {std::pair{std::string_view("KB"), std::int64_t{1000}},
          std::pair{std::string_view("MB"), std::int64_t{1000'000}},
          std::pair{std::string_view("GB"), std::int64_t{1000'000'000}},
          std::pair{std::string_view("B"), std::int64_t{1}}}) {
        // The length check keeps a bare "B" from being stripped to nothing; it then fails as a
        // number.
        if (text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix) {
            unit = factor;
            text.remove_suffix(suffix.size());
            break;
        }
    }
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // Refuses leftover text, a negative count and any product past int64's range: "10000000000GB"
    // exceeds max / 1,000,000,000 and gives nullopt.
    if (error != std::errc{} || end != text.data() + text.size() || count < 0 ||
        count > std::numeric_limits<std::int64_t>::max() / unit) {
        return std::nullopt;
    }
    return count * unit;
}

ServerConfig serveConfig(const std::vector<std::string>& arguments) {
    const Options options = split(arguments);
    if (!options.positional.empty()) {
        throw std::invalid_argument("serve takes no argument " + options.positional.front());
    }
    ServerConfig config;
    bool listen = false;
    // Options apply in the order given, so a repeated one takes its last value. The required ones
    // are checked after the loop, wherever they stood.
    for (const auto& [name, value] : options.named) {
        if (name == "--listen") {
            // The last colon splits host from port, so "[::1]:8790" gives host "::1" once the
            // brackets are removed, with port 8790. An empty host as in ":8790", a missing or
            // non-numeric port, or a port above 65535 is refused.
            const auto colon = value.rfind(':');
            int port = -1;
            if (colon != std::string::npos) {
                const auto [end, error] =
                    std::from_chars(value.data() + colon + 1, value.data() + value.size(), port);
                if (error != std::errc{} || end != value.data() + value.size()) {
                    port = -1;
                }
            }
            if (colon == std::string::npos || colon == 0 || port < 0 || port > 65535) {
                throw std::invalid_argument("--listen takes HOST:PORT, such as 127.0.0.1:8790");
            }
            config.host = value.substr(0, colon);
            if (config.host.size() > 2 && config.host.front() == '[' && config.host.back() == ']') {
                config.host = config.host.substr(1, config.host.size() - 2);
            }
            config.port = port;
            listen = true;
        } else if (name == "--data") {
            config.dataDir = value;
        } else if (name == "--public-url") {
            config.publicUrl = value;
        } else if (name == "--trust-proxy") {
            config.trustedProxies = TrustedProxies::parse(value);
        } else if (name == "--anonymous-max-file") {
            config.anonymous.maxFile = size(name, value);
        } else if (name == "--anonymous-keep") {
            config.anonymous.retentionSeconds = keep(name, value, false);
        } else if (name == "--free-max-file") {
            config.free.maxFile = size(name, value);
        } else if (name == "--free-keep") {
            config.free.retentionSeconds = keep(name, value, false);
        } else if (name == "--free-quota") {
            config.free.quotaBytes = size(name, value);
        } else if (name == "--pro-max-file") {
            config.pro.maxFile = size(name, value);
        } else if (name == "--pro-keep") {
            config.pro.retentionSeconds = keep(name, value, true);
        } else if (name == "--pro-quota") {
            config.pro.quotaBytes = size(name, value);
        } else if (name == "--anonymous-uploads-per-minute") {
            config.anonymousUploadsPerMinute = count(name, value, true);
        } else if (name == "--head-timeout") {
            config.http.headTimeout = std::chrono::seconds{count(name, value, false)};
        } else if (name == "--body-timeout") {
            config.http.bodyTimeout = std::chrono::seconds{count(name, value, false)};
        } else if (name == "--max-connections") {
            config.http.connections = count(name, value, false);
        } else if (name == "--max-connections-per-address") {
            config.http.connectionsPerAddress = count(name, value, false);
        } else if (name == "--max-head-bytes") {
            // --max-head-bytes takes a size like the file limits, so "32KB" is 32,000 bytes.
            config.http.headBytes = static_cast<std::size_t>(size(name, value));
        } else if (name == "--max-headers") {
            config.http.headerLines = count(name, value, false);
        } else if (name == "--threads") {
            config.http.threads = count(name, value, false);
        } else if (name == "--sweep-every") {
            // --sweep-every uses the same duration parsing as the retention options, without the
            // "forever" form.
            config.sweepInterval = std::chrono::seconds{keep(name, value, false)};
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    if (!listen) {
        throw std::invalid_argument("serve needs --listen HOST:PORT");
    }
    if (config.dataDir.empty()) {
        throw std::invalid_argument("serve needs --data DIR");
    }
    // A given public URL must parse as absolute; when none is given, the field stays empty.
    if (!config.publicUrl.empty() && !Url::parse(config.publicUrl)) {
        throw std::invalid_argument("--public-url takes an absolute URL such as "
                                    "https://files.example.org/");
    }
    return config;
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    try {
        // No arguments at all is a mistake, answered on err with status 2, while asking for help
        // prints to out and succeeds.
        if (arguments.empty() || arguments.front() == "--help" || arguments.front() == "-h" ||
            arguments.front() == "help") {
            (arguments.empty() ? err : out) << usage;
            return arguments.empty() ? 2 : 0;
        }
        const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        // Asking a subcommand for help is not a mistake, wherever the flag stands.
        if (std::find_if(rest.begin(), rest.end(), [](const std::string& argument) {
                return argument == "--help" || argument == "-h";
            }) != rest.end()) {
            out << usage;
            return 0;
        }
        if (arguments.front() == "serve") {
            return serve(rest, out, err);
        }
        if (arguments.front() == "key") {
            return keyCommand(rest, out);
        }
        throw std::invalid_argument("unknown command " + arguments.front());
    } catch (const std::invalid_argument& error) {
        err << "pellix-server: " << error.what() << "\n\n" << usage;
        return 2;
    } catch (const std::exception& error) {
        err << "pellix-server: " << error.what() << '\n';
        return 1;
    }
}

} // namespace pellix::server::CommandLine
