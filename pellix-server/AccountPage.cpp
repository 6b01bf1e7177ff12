/*
 * Builds the /app page as one HTML string. It joins a fixed head and introduction, a table row for
 * each of the three plans in the server configuration, the anonymous upload rate, and the
 * endpoints written out from the public URL. Only the public URL is escaped; plan names, sizes and
 * counts are inserted as the code produces them.
 */
#include "pellix-server/AccountPage.hpp"

#include "pellix-server/ServiceState.hpp"

#include "PellixKit/records/Limits.hpp"

namespace pellix::server::AccountPage {

namespace {

// Replaces the characters that can end an element or a double-quoted attribute, so "a<b" becomes
// "a&lt;b". The single quote is left as it is.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A retention of zero means files are kept until deleted. Any other value becomes "for " followed
// by retentionText's wording.
std::string kept(const Plan& plan) {
    return plan.retentionSeconds == 0 ? "until you delete them"
                                      : "for " + retentionText(plan.retentionSeconds);
}

std::string row(const std::string& name, const Plan& plan, const std::string& quota) {
    return "<tr><th>" + name + "</th><td>" + Limits::humanSize(plan.maxFile) + "</td><td>" +
           kept(plan) + "</td><td>" + quota + "</td></tr>\n";
}

} // namespace

std::string html(const ServerConfig& config, const std::string& publicUrl) {
    // Escaped once and reused in each place below. The endpoints are url followed directly by
    // upload, stats and limits, so only a URL ending in "/" yields separate path segments.
    const std::string url = escaped(publicUrl);
    std::string page = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Pellix: your account</title>
<style>
body { font-family: system-ui, sans-serif; max-width: 44rem; margin: 2rem auto; padding: 0 1rem; line-height: 1.5; color: #222; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: .4rem .6rem; border-bottom: 1px solid #ddd; }
code { background: #f3f3f3; padding: .1rem .3rem; border-radius: 3px; }
</style>
</head>
<body>
<h1>Pellix</h1>
<p>This instance, at <code>)" +
                       url + R"(</code>, stores the files you upload and gives each one a link.</p>
<h2>Plans</h2>
<table>
<tr><th>Plan</th><th>Largest file</th><th>Files are kept</th><th>Storage</th></tr>
)";
    // The anonymous row is given the text "no account" in the storage column instead of a size
    // from a quota.
    page += row("Without a key", config.anonymous, "no account");
    page += row("Free key", config.free, Limits::humanSize(config.free.quotaBytes));
    page += row("Pro key", config.pro, Limits::humanSize(config.pro.quotaBytes));
    page +=
        R"(</table>
<p>Uploads without a key are limited to )" +
        std::to_string(config.anonymousUploadsPerMinute) +
        R"( a minute from one address. With a key you can also delete your files and see what you store.</p>
<h2>Getting a key</h2>
<p>Keys are made by whoever runs this instance. Ask them for one; they make it with</p>
<pre><code>pellix-server key add --plan free --data DIR</code></pre>
<p>or <code>--plan pro</code>. A key looks like <code>plx_</code> followed by 32 letters and digits. Paste it into the Pellix Dava settings, or put it in <code>~/.config/pellix/key</code> for the command-line tool.</p>
<h2>For programs</h2>
<p><code>POST )" +
        url + R"(upload</code> with multipart parts named <code>file</code>; <code>GET )" + url +
        R"(stats</code> and <code>GET )" + url + R"(limits</code>.</p>
</body>
</html>
)";
    return page;
}

} // namespace pellix::server::AccountPage
