#include "apps/rgbcurves/serve/EditorServer.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>

#include "apps/rgbcurves/serve/EditorAssets.h"
#include "apps/rgbcurves/serve/ListenAddress.h"

namespace rgbcurves::serve {
namespace {

constexpr const char *kText = "text/plain; charset=utf-8";

// A whole-number query parameter, within a range.
int numberParameter(const httplib::Request &request, const char *name, int fallback, int low,
                    int high) {
  if (!request.has_param(name))
    return fallback;
  const std::string text = request.get_param_value(name);
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || value > high)
      throw presets::Error(std::string(name) + " \"" + text.substr(0, 16) +
                           "\": expected a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high));
    value = value * 10 + (c - '0');
  }
  if (text.empty() || value < low || value > high)
    throw presets::Error(std::string(name) + " " + text + " is out of range: expected " +
                         std::to_string(low) + " to " + std::to_string(high));
  return int(value);
}

// A width the page asks for, within what a screen shows.
int widthParameter(const httplib::Request &request) {
  return numberParameter(request, "width", 960, 1, 16384);
}

// The session checks the frame against the video's length.
int frameParameter(const httplib::Request &request) {
  return numberParameter(request, "frame", 0, 0, 1 << 30);
}

// Every handler's failures become one line of text: bad input 400, anything else 500.
template <typename Handler> httplib::Server::Handler guarded(Handler handler) {
  return [handler](const httplib::Request &request, httplib::Response &response) {
    try {
      handler(request, response);
    } catch (const presets::Error &e) {
      response.status = 400;
      response.set_content(e.what(), kText);
    } catch (const std::exception &e) {
      response.status = 500;
      response.set_content(e.what(), kText);
    }
  };
}

void sendJson(httplib::Response &response, const nlohmann::json &value) {
  response.set_content(value.dump(), "application/json");
}

void sendDownload(httplib::Response &response, const EditorSession::Download &file) {
  response.set_header("Content-Disposition", "attachment; filename=\"" + file.fileName + "\"");
  response.set_content(file.bytes, "application/octet-stream");
}

} // namespace

EditorServer::EditorServer(EditorSession &session, std::string host, bool remote)
    : session_(session), host_(std::move(host)), remote_(remote),
      server_(std::make_unique<httplib::Server>()) {
  server_->set_payload_max_length(kMaxRequestBytes);
  // The library's default also sets SO_REUSEPORT, with which a second server could bind the
  // same port and take a share of the page's requests: a port in use must be refused.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // The page needs nothing from elsewhere, and no other site may frame it.
  server_->set_default_headers(
      {{"Content-Security-Policy", "default-src 'self'; img-src 'self' blob: data:; "
                                   "frame-ancestors 'none'"},
       {"X-Content-Type-Options", "nosniff"},
       {"Cache-Control", "no-store"}});
  server_->set_pre_routing_handler(
      [this](const httplib::Request &request, httplib::Response &response) {
        if (acceptable(request.get_header_value("Host"), request.get_header_value("Origin"),
                       request.method))
          return httplib::Server::HandlerResponse::Unhandled;
        response.status = 403;
        response.set_content("refused: the request comes from another site or names another host",
                             kText);
        return httplib::Server::HandlerResponse::Handled;
      });
  addRoutes();
}

EditorServer::~EditorServer() = default;

// A loopback server answers only to its own names, so that a web page elsewhere cannot reach
// it by pointing a name of its own at 127.0.0.1; and a page of another origin may not post to
// it (a browser names the origin of every such request).
bool EditorServer::acceptable(const std::string &hostHeader, const std::string &origin,
                              const std::string &method) const {
  if (!remote_) {
    bool ownName = false;
    for (const std::string &name :
         {host_, std::string("localhost"), std::string("127.0.0.1"), std::string("::1")})
      ownName = ownName || hostHeader == urlAuthority(name, port_);
    if (!ownName)
      return false;
  }
  if (method == "GET" || method == "HEAD")
    return true;
  return origin.empty() || origin == "http://" + hostHeader;
}

void EditorServer::addRoutes() {
  auto &server = *server_;
  server.Get("/api/session", guarded([this](const httplib::Request &, httplib::Response &out) {
               sendJson(out, session_.describe());
             }));
  server.Post("/api/evaluate",
              guarded([this](const httplib::Request &request, httplib::Response &out) {
                sendJson(out, session_.evaluateLook(request.body));
              }));
  server.Post("/api/import",
              guarded([this](const httplib::Request &request, httplib::Response &out) {
                if (!request.has_file("look") || !request.has_file("file"))
                  throw presets::Error("expected a form with the fields \"look\" and \"file\"");
                const auto file = request.get_file_value("file");
                sendJson(out, session_.importLook(request.get_file_value("look").content,
                                                  file.content, file.filename));
              }));
  server.Post("/api/preview",
              guarded([this](const httplib::Request &request, httplib::Response &out) {
                const bool graded = request.get_param_value("graded") != "0";
                const Picture picture = session_.preview(request.body, widthParameter(request),
                                                         graded, frameParameter(request));
                // RGBA for the page's canvas, which takes exactly these bytes.
                std::string rgba(picture.pixels.size(), '\0');
                for (size_t i = 0; i < picture.pixels.size(); i += 4) {
                  rgba[i] = char(picture.pixels[i + 2]);
                  rgba[i + 1] = char(picture.pixels[i + 1]);
                  rgba[i + 2] = char(picture.pixels[i]);
                  rgba[i + 3] = char(picture.pixels[i + 3]);
                }
                out.set_header("X-Width", std::to_string(picture.width));
                out.set_header("X-Height", std::to_string(picture.height));
                out.set_content(std::move(rgba), "application/octet-stream");
              }));
  server.Post("/api/export",
              guarded([this](const httplib::Request &request, httplib::Response &out) {
                sendDownload(out, session_.gradedFile(request.body, frameParameter(request)));
              }));
  server.Get(
      "/api/source", guarded([this](const httplib::Request &request, httplib::Response &out) {
        sendDownload(out,
                     session_.scaledSourceFile(widthParameter(request), frameParameter(request)));
      }));
  server.Get("/api/histograms",
             guarded([this](const httplib::Request &request, httplib::Response &out) {
               sendJson(out, session_.histograms(frameParameter(request)));
             }));
  // The picker, the point fields and the looks list.
  server.Post(
      "/api/probe", guarded([this](const httplib::Request &request, httplib::Response &out) {
        sendJson(out, session_.probe(request.body, numberParameter(request, "x", 0, 0, 1 << 30),
                                     numberParameter(request, "y", 0, 0, 1 << 30),
                                     frameParameter(request)));
      }));
  server.Post("/api/check-set",
              guarded([this](const httplib::Request &request, httplib::Response &out) {
                sendJson(out, session_.checkSetItem(request.body));
              }));
  server.Get("/api/looks", guarded([this](const httplib::Request &, httplib::Response &out) {
               sendJson(out, session_.lookNames());
             }));
  server.Get("/api/look", guarded([this](const httplib::Request &request, httplib::Response &out) {
               sendJson(out, session_.namedLook(request.get_param_value("name")));
             }));
  // Everything else: the page's files, from the compiled-in table only.
  server.Get(".*", [](const httplib::Request &request, httplib::Response &out) {
    const EditorAsset *asset = findEditorAsset(request.path);
    if (!asset) {
      out.status = 404;
      out.set_content("not found", kText);
      return;
    }
    out.set_content(std::string(asset->bytes), std::string(asset->contentType).c_str());
  });
}

int EditorServer::bind(int port) {
  port_ = port == 0 ? server_->bind_to_any_port(host_) : port;
  if (port_ < 0 || (port != 0 && !server_->bind_to_port(host_, port)))
    throw std::runtime_error("cannot listen on " + urlAuthority(host_, port) +
                             (port == 0 ? "" : ": is another program using the port?"));
  return port_;
}

void EditorServer::run() {
  server_->listen_after_bind();
}

void EditorServer::stop() {
  server_->stop();
}

} // namespace rgbcurves::serve
