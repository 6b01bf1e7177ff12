/*
 * Builds models the way the application does, over a settings store in the rig's temporary
 * directory. The uploader sends through the shared tapped session to the fixture server. The rig
 * also makes the service's JSON answers and local files, and filters the recorded requests.
 * store() builds a fresh SettingsStore over the same paths on each call, so the model and a test
 * see the same settings and history.
 */
#include "tests/PellixDava/model/ModelRig.hpp"

#include "tests/support/Files.hpp"

#include <nlohmann/json.hpp>

namespace pellix::testing {

SettingsStore ModelRig::store() const {
    // Defaults and the key file live under config/pellix and history under state/pellix, with the
    // host taken from the server's root unless host is set.
    return SettingsStore(
        dir / "config" / "pellix" / "defaults.json", dir / "state" / "pellix" / "history.json",
        KeyFile(dir / "config" / "pellix"), *Url::parse(host.value_or(server.url("/"))));
}

std::shared_ptr<app::Model> ModelRig::makeModel() {
    auto model = app::Model::make(app::ModelPorts{
        store(), queue, pasteboard, loginItem, browser, toasts, log, clock, notifications,
        [session = session](const Url& host, const std::optional<std::string>& key) {
            return Uploader(host, key, session);
        }});
    // Every observer notification adds one to changes.
    model->observe([this] { ++changes; });
    return model;
}

std::shared_ptr<app::Model> ModelRig::startModel() {
    auto model = makeModel();
    // Past the pause before a key check, and through the request.
    queue.advance(std::chrono::seconds(1));
    return model;
}

std::string ModelRig::limitsAnswer(std::int64_t maxFileAnonymous) {
    // Only the anonymous per-file maximum varies; the other two values are fixed.
    return PublicLimits{maxFileAnonymous, 2'000'000, 5'000'000}.toJson().dump();
}

std::string ModelRig::standingAnswer(const Standing& standing) {
    return standing.toJson().dump();
}

std::string ModelRig::storedUrl(const std::string& name) const {
    return server.url("/f/" + name);
}

std::string ModelRig::filesAnswer(const std::vector<std::string>& names) const {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& name : names) {
        // Each entry is stored at /f/NAME with size 3 and no fourth field, matching what the
        // model's history is compared with.
        files.push_back(StoredFile{*Url::parse(storedUrl(name)), name, 3, std::nullopt}.toJson());
    }
    return nlohmann::json{{"files", files}}.dump();
}

std::string ModelRig::file(const std::string& name, const std::string& bytes) const {
    const auto path = dir / "files" / name;
    writeRaw(path, bytes);
    return "file://" + path.string();
}

std::vector<RecordedRequest> ModelRig::requestsTo(std::string_view path) const {
    std::vector<RecordedRequest> found;
    for (auto& request : server.requests()) {
        // rfind from position 0 succeeds only at the start, so this is a prefix test: "/f/"
        // matches every /f/NAME request.
        if (request.target.rfind(path, 0) == 0) {
            found.push_back(std::move(request));
        }
    }
    return found;
}

std::string ModelRig::messageOf(const app::Model& model) {
    return model.message().value_or("(none)");
}

} // namespace pellix::testing
