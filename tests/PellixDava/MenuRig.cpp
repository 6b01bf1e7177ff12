/*
 * Builds the pieces of MenuRig: a settings store rooted in the temporary folder, a model wired to
 * the rig's fakes, history entries timed from the fake clock, and a canned upload reply.
 */
#include "MenuRig.hpp"

#include <nlohmann/json.hpp>

namespace pellix::testing {

using namespace std::chrono_literals;

SettingsStore MenuRig::store() const {
    // Each call builds a new store over the same files under dir.
    return SettingsStore(dir / "config" / "pellix" / "defaults.json",
                         dir / "state" / "pellix" / "history.json",
                         KeyFile(dir / "config" / "pellix"), *Url::parse(host));
}

std::shared_ptr<app::Model> MenuRig::makeModel() {
    return app::Model::make(app::ModelPorts{
        store(), queue, pasteboard, loginItem, browser, toasts, log, clock, notifications,
        [session = session](const Url& at, const std::optional<std::string>& key) {
            return Uploader(at, key, session);
        }});
}

Upload MenuRig::upload(const std::string& name, const std::string& path,
                       std::optional<std::chrono::seconds> left) const {
    std::optional<Date> expiresAt;
    if (left) {
        expiresAt = clock.now() + *left;
    }
    // Paths are appended to host without a slash because host already ends in one; each entry
    // dates from an hour before the clock's now.
    return Upload{*Url::parse(std::string(host) + path), name, 1234, expiresAt, clock.now() - 1h};
}

std::vector<Upload> MenuRig::threeUploads() const {
    return {
        upload("holiday_2024.png", "f/h1", 3h),
        upload("Tom & Jerry.pdf", "f/t2", 48h),
        upload("notes.txt", "f/n3", std::nullopt),
    };
}

void MenuRig::answerUploadOf(const std::string& name) {
    const StoredFile file{*Url::parse(std::string(host) + "f/new"), name, 3, std::nullopt};
    const std::string body =
        nlohmann::json{{"files", nlohmann::json::array({file.toJson()})}}.dump();
    session->uploadAnswer = HttpResponse{201, Bytes(body.begin(), body.end())};
}

} // namespace pellix::testing
