// Which addresses the editor may listen on. The editor reads a file of the user's and
// renders on request, with no login: by default only programs of this machine may reach it.
#pragma once

#include <string>

namespace rgbcurves::serve {

// "localhost", any 127.x.y.z and ::1.
bool isLoopbackHost(const std::string &host);

// The address as a URL's authority: [::1]:8080 for IPv6, 127.0.0.1:8080 otherwise.
std::string urlAuthority(const std::string &host, int port);

} // namespace rgbcurves::serve
