// zv-material-server: the material server the editor talks to for its music and sound-effect
// catalogues and the background music of text to speech. It answers from a folder:
//   <root>/<type>/typedata.json           array of category records of catalogue <type>
//   <root>/<type>/appdata_<category>.json array of item records of one category
//   <root>/bgmusic.json                   object: category number -> {"name", "list": [...]}
//   <root>/files/...                      the files, served under /files/
// Every JSON reply is the envelope {"code", "msg", "data"}; "{{BASE}}" in a catalogue stands
// for the address the server listens on, so the files are fetched from the same server (never
// from whatever a request's Host header names).
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Catalogue requests carry a few form fields; anything larger is refused unread.
constexpr size_t kMaxRequestBody = 64 * 1024;

// Parameters name files: only plain names reach the disk.
bool isPlainName(const std::string& s) {
    if (s.empty() || s.size() > 64) {
        return false;
    }
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) {
            return false;
        }
    }
    return true;
}

bool readCatalogue(const fs::path& file, const std::string& base, json& out) {
    std::ifstream in(file);
    if (!in) {
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    const std::string mark = "{{BASE}}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + base.size())) {
        text.replace(at, mark.size(), base);
    }
    out = json::parse(text, nullptr, false);
    return !out.is_discarded();
}

void reply(httplib::Response& res, int code, const std::string& msg, const json& data) {
    json body = {{"code", code}, {"msg", msg}, {"data", data}};
    res.set_content(body.dump(), "application/json");
}

void answerFromFile(httplib::Response& res, const fs::path& file, const std::string& base) {
    json data;
    if (!readCatalogue(file, base, data)) {
        reply(res, 1, "no such catalogue", nullptr);
        return;
    }
    reply(res, 0, "ok", data);
}

void usage() {
    std::fprintf(stderr, "usage: zv-material-server --root DIR [--host 127.0.0.1] [--port 0] [--exit-with-parent]\n");
}

// The parent holds the write end of our standard input and never writes: end of file means the
// parent process is gone, however it ended. (A parent-death signal would fire when the parent's
// starting thread ends, which for an editor that starts us from a worker thread is much sooner.)
void exitWhenInputCloses() {
    std::thread([] {
        char buffer[256];
        while (true) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR)) {
                _exit(0);
            }
        }
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    std::string root, host = "127.0.0.1";
    int port = 0;
    bool exitWithParent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (a == "--host" && i + 1 < argc) {
            host = argv[++i];
        } else if (a == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (a == "--exit-with-parent") {
            exitWithParent = true;
        } else {
            usage();
            return 2;
        }
    }
    if (root.empty() || !fs::is_directory(root)) {
        usage();
        return 2;
    }
    if (exitWithParent) {
        // A server started by the editor ends with it, even when the editor is killed.
        exitWhenInputCloses();
    }
    const fs::path rootPath = fs::canonical(root);

    httplib::Server server;
    server.set_payload_max_length(kMaxRequestBody);
    std::string base; // set once bound, before the first request is served
    auto catalogue = [&](const std::string& endpoint) {
        return [&, endpoint](const httplib::Request& req, httplib::Response& res) {
            const std::string type = req.get_param_value("type");
            if (!isPlainName(type)) {
                reply(res, 1, "unknown type", nullptr);
                return;
            }
            fs::path file = rootPath / type;
            if (endpoint == "typedata") {
                file /= "typedata.json";
            } else {
                const std::string category = req.get_param_value("category");
                if (!isPlainName(category)) {
                    reply(res, 1, "unknown category", nullptr);
                    return;
                }
                file /= "appdata_" + category + ".json";
            }
            answerFromFile(res, file, base);
        };
    };
    for (const char* endpoint : {"typedata", "appdata"}) {
        const std::string path = std::string("/api/v1/") + endpoint;
        server.Post(path, catalogue(endpoint));
        server.Get(path, catalogue(endpoint));
    }
    auto bgmusic = [&](const httplib::Request&, httplib::Response& res) {
        answerFromFile(res, rootPath / "bgmusic.json", base);
    };
    server.Post("/v1/voice/bgmusic", bgmusic);
    server.Get("/v1/voice/bgmusic", bgmusic);
    // The mount point refuses paths that climb out of the folder.
    if (fs::is_directory(rootPath / "files")) {
        server.set_mount_point("/files", (rootPath / "files").string());
    }

    const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "zv-material-server: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    base = "http://" + host + ":" + std::to_string(bound);
    std::cout << "listening " << base << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
