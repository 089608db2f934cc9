#include "apps/rgbcurves/serve/EditorServer.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string_view>

#include "apps/rgbcurves/serve/BoundedServer.h"
#include "apps/rgbcurves/serve/EditorAssets.h"
#include "apps/rgbcurves/serve/ListenAddress.h"

namespace rgbcurves::serve {
namespace {

constexpr const char *kText = "text/plain; charset=utf-8";
// The page reads its token from this tag of index.html and sends it in this header, which no
// page of another origin may set on a request to here (the browser asks first, and the
// server never allows it).
constexpr std::string_view kTokenPlaceholder = "@EDITOR_TOKEN@";
constexpr const char *kTokenHeader = "X-Editor-Token";

// 128 bits from the system's random source, in hex.
std::string newToken() {
  std::random_device source;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char word[9];
    std::snprintf(word, sizeof word, "%08x", unsigned(source()));
    token += word;
  }
  return token;
}

// Compares in a time that does not depend on where the texts differ.
bool sameSecret(const std::string &a, const std::string &b) {
  if (a.size() != b.size())
    return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

void refuse(httplib::Response &response, int status, const std::string &text) {
  response.status = status;
  response.set_header("Connection", "close");
  response.set_content(text, kText);
}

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

// Every handler's failures become one line of text: bad input 400, a preview superseded by a
// newer one 409, too much work waiting 503, anything else 500.
template <typename Handler> httplib::Server::Handler guarded(Handler handler) {
  return [handler](const httplib::Request &request, httplib::Response &response) {
    try {
      handler(request, response);
    } catch (const presets::Error &e) {
      refuse(response, 400, e.what());
    } catch (const Superseded &e) {
      refuse(response, 409, e.what());
    } catch (const Busy &e) {
      response.set_header("Retry-After", "1");
      refuse(response, 503, e.what());
    } catch (const std::exception &e) {
      refuse(response, 500, e.what());
    }
  };
}

void sendJson(httplib::Response &response, const nlohmann::json &value) {
  // The library compresses plain "application/json" for a browser at brotli's slowest
  // setting (some 10 ms for a curve evaluation, with a preview waiting on it); the charset
  // keeps these small answers as they are.
  response.set_content(value.dump(), "application/json; charset=utf-8");
}

void sendDownload(httplib::Response &response, const EditorSession::Download &file) {
  response.set_header("Content-Disposition", "attachment; filename=\"" + file.fileName + "\"");
  response.set_content(file.bytes, "application/octet-stream");
}

} // namespace

EditorServer::EditorServer(EditorSession &session, std::string host, bool remote)
    : session_(session), host_(std::move(host)), remote_(remote), token_(newToken()),
      server_(std::make_unique<BoundedServer>(ServerLimits{})) {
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
       {"Accept-Ranges", "none"}, // ranges are refused (see the pre-routing handler)
       {"Cache-Control", "no-store"}});
  server_->set_pre_routing_handler([this](const httplib::Request &request,
                                          httplib::Response &response) {
    if (!acceptable(request.get_header_value("Host"), request.get_header_value("Origin"),
                    request.method))
      refuse(response, 403, "refused: the request comes from another site or names another host");
    else if (request.path.rfind("/api/", 0) == 0 &&
             !carriesToken(request.get_header_value(kTokenHeader),
                           request.get_header_value("Sec-Fetch-Site")))
      refuse(response, 403, "refused: the request does not come from the editor's page (no token)");
    else if (request.has_header("Range"))
      refuse(response, 416, "refused: parts of an answer (Range) are not served");
    // The body limit counts the bytes as sent: a body in chunks, or compressed, could grow
    // past it while it is read. The page sends neither.
    else if (request.has_header("Transfer-Encoding"))
      refuse(response, 411, "refused: a body must come whole, with its Content-Length");
    else if (request.has_header("Content-Encoding"))
      refuse(response, 415, "refused: a body must not be compressed");
    else
      return httplib::Server::HandlerResponse::Unhandled;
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

// The token, or a browser's word that the page making the request is of this origin (a header
// no page can set).
bool EditorServer::carriesToken(const std::string &token, const std::string &fetchSite) const {
  return sameSecret(token, token_) || fetchSite == "same-origin";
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
  server.Get(".*", [this](const httplib::Request &request, httplib::Response &out) {
    const EditorAsset *asset = findEditorAsset(request.path);
    if (!asset) {
      out.status = 404;
      out.set_content("not found", kText);
      return;
    }
    std::string bytes(asset->bytes);
    if (const size_t at = bytes.find(kTokenPlaceholder); at != std::string::npos)
      bytes.replace(at, kTokenPlaceholder.size(), token_);
    out.set_content(bytes, std::string(asset->contentType).c_str());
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
  server_->closeConnections();
}

} // namespace rgbcurves::serve
