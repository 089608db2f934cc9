// GIMP's Curves presets: the text settings files its Curves tool saves ("# GIMP curves tool
// settings": a (channel NAME) and a (curve ...) per channel, points and samples on 0..1,
// also inside a (GimpCurvesConfig "name" ...) entry) and the older "# GIMP Curves File"
// (five lines of 17 x y pairs on 0..255, -1 for no point). The value curve is the master;
// red, green and blue are the channel curves; alpha has no counterpart.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "presets/Presets.h"
#include "presets/TextHelpers.h"

namespace presets {
namespace {

// A deviation below this (of 255) needs no further point.
constexpr double kFitTolerance = 0.25;

// For a quoted atom the text holds neither quotes nor escapes, and the line is that of the opening
// quote. End carries an empty text.
struct Token {
  enum class Kind { Open, Close, Atom, End } kind;
  std::string text;
  int line;
};

// Splits the text into tokens on demand, counting lines as it goes so that errors can name one.
class Tokens {
public:
  Tokens(const std::string &text, const std::string &origin) : text_(text), origin_(origin) {}

  // Once the text is used up, each further call returns End again. Quoted and bare words both come
  // back as Atom, so the parser cannot tell them apart.
  Token next() {
    skipSpaceAndComments();
    if (at_ >= text_.size())
      return {Token::Kind::End, "", line_};
    const char c = text_[at_];
    if (c == '(' || c == ')') {
      ++at_;
      return {c == '(' ? Token::Kind::Open : Token::Kind::Close, std::string(1, c), line_};
    }
    if (c == '"') {
      const int line = line_;
      std::string atom;
      for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
        // A backslash is dropped and the character after it taken as it is, so \" does not close
        // the text and \n yields a plain n.
        if (text_[at_] == '\\' && at_ + 1 < text_.size())
          ++at_;
        // Quoted text may run over several lines; counting here keeps later line numbers right.
        line_ += text_[at_] == '\n' ? 1 : 0;
        atom += text_[at_];
      }
      // Reported at the opening quote, since the end of the file would not show where the text
      // began.
      if (at_ >= text_.size())
        fail(line, "a quoted text is not closed");
      ++at_;
      return {Token::Kind::Atom, atom, line};
    }
    std::string atom;
    // The atom has at least one character, because spaces, parentheses and # were dealt with
    // before this point; next() therefore moves forward on each call until the end.
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
           text_[at_] != '(' && text_[at_] != ')' && text_[at_] != '#')
      atom += text_[at_++];
    return {Token::Kind::Atom, atom, line_};
  }

  // Being noreturn, it lets callers use it as the last step of a check without returning a value.
  [[noreturn]] void fail(int line, const std::string &message) const {
    throw Error(origin_ + ": line " + std::to_string(line) + ": " + message);
  }

private:
  void skipSpaceAndComments() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '#') {
        // Stops at the newline without consuming it, so that the next round counts the line. The
        // "# GIMP curves tool settings" header is skipped this way.
        while (at_ < text_.size() && text_[at_] != '\n')
          ++at_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        line_ += c == '\n' ? 1 : 0;
        ++at_;
      } else {
        return;
      }
    }
  }

  // References, not copies: both strings must outlive this object.
  const std::string &text_;
  const std::string &origin_;
  size_t at_ = 0;
  int line_ = 1;
};

// A GIMP curve as read: its control points and its samples, on 0..1.
struct GimpCurve {
  // When set, the samples define the curve and readGimpCurves fits new points to them.
  bool freeHand = false;
  std::vector<CurvePoint> points; // unused (-1) points left out
  std::vector<double> samples;
  // Where the curve starts in the file, for messages raised after parsing.
  int line = 0;
};

// The whole token must be a number: "0.5x" fails because parsing stops before its end.
// std::from_chars ignores the locale, so the decimal sign is a point everywhere. It also accepts
// "inf" and "nan", hence the finite test.
double numberOf(const Token &token, const Tokens &tokens, const std::string &what) {
  double value = 0;
  const char *first = token.text.data();
  const char *last = first + token.text.size();
  const auto result = std::from_chars(first, last, value);
  if (token.kind != Token::Kind::Atom || result.ec != std::errc() || result.ptr != last ||
      !std::isfinite(value))
    tokens.fail(token.line, "expected " + what + ", found \"" + text::shown(token.text) + "\"");
  return value;
}

// A recursive-descent parser. readForm, readCurve and skipRest start just after a '(' and consume
// everything through its matching ')'. channel_ links a (channel NAME) to the curves that follow
// it, so the order of settings in the file matters.
class SettingsReader {
public:
  SettingsReader(const std::string &text, const std::string &origin) : tokens_(text, origin) {}

  // The curves by channel name, in file order.
  std::vector<std::pair<std::string, GimpCurve>> read() {
    // At the top level only '(' may follow a finished setting, so a stray ')' or word is an error.
    for (Token token = tokens_.next(); token.kind != Token::Kind::End; token = tokens_.next()) {
      if (token.kind != Token::Kind::Open)
        tokens_.fail(token.line,
                     "expected '(' to open a setting, found \"" + text::shown(token.text) + "\"");
      readForm(token.line);
    }
    if (curves_.empty())
      tokens_.fail(1, "no (curve ...) in the file: expected GIMP Curves settings");
    // A member is not moved on return by itself, hence std::move; the reader is used up
    // afterwards.
    return std::move(curves_);
  }

private:
  // After '(': a setting up to its ')'.
  void readForm(int line) {
    const Token name = tokens_.next();
    if (name.kind != Token::Kind::Atom)
      tokens_.fail(name.line, "expected a setting's name after '('");
    if (name.text == "GimpCurvesConfig") {
      // A named preset of GIMP's own list: its name, then the settings.
      Token token = tokens_.next();
      // The preset's name may be absent, in which case the token already read is the first
      // setting's '('.
      if (token.kind == Token::Kind::Atom)
        token = tokens_.next();
      // Nested settings go through readForm again, so a channel set inside applies to the curves
      // after it. The token that ends the loop must be the closing ')'.
      for (; token.kind == Token::Kind::Open; token = tokens_.next())
        readForm(token.line);
      expectClose(token, "GimpCurvesConfig");
      return;
    }
    if (name.text == "channel") {
      const Token channel = tokens_.next();
      if (channel.kind != Token::Kind::Atom)
        tokens_.fail(channel.line, "expected a channel name after (channel");
      // Stays in force until the next (channel NAME).
      channel_ = channel.text;
      expectClose(tokens_.next(), "channel");
      return;
    }
    if (name.text == "curve") {
      if (channel_.empty())
        tokens_.fail(line, "a (curve ...) before any (channel NAME)");
      // Appends rather than replaces: a channel given twice yields two entries, in file order.
      curves_.emplace_back(channel_, readCurve(line));
      return;
    }
    skipRest(); // (time 0), (linear no), (trc ...) and the like
  }

  GimpCurve readCurve(int line) {
    GimpCurve curve;
    curve.line = line;
    // Ends only at the curve's ')' or with an error; fields may come in any order.
    for (Token token = tokens_.next();; token = tokens_.next()) {
      if (token.kind == Token::Kind::Close)
        return curve;
      if (token.kind != Token::Kind::Open)
        tokens_.fail(token.line, token.kind == Token::Kind::End
                                     ? "the (curve ...) that starts on line " +
                                           std::to_string(line) + " is not closed"
                                     : "expected '(' inside (curve ...)");
      const Token field = tokens_.next();
      if (field.text == "curve-type") {
        const Token type = tokens_.next();
        if (type.text != "smooth" && type.text != "free")
          tokens_.fail(type.line, "expected curve-type smooth or free, found \"" +
                                      text::shown(type.text) + "\"");
        // A curve without a curve-type keeps the default, smooth.
        curve.freeHand = type.text == "free";
        expectClose(tokens_.next(), "curve-type");
      } else if (field.text == "points") {
        // The count in the file is of coordinates, not points: (points 34 ...) holds 17 points.
        // The list is flat, x before y.
        const std::vector<double> values = readCountedNumbers("points", "a point coordinate");
        if (values.size() % 2 != 0)
          tokens_.fail(field.line, "(points ...) holds an odd count of coordinates");
        for (size_t i = 0; i < values.size(); i += 2) {
          // Tested before the range check, so an unused (-1, -1) is skipped instead of reported.
          if (values[i] < 0) // GIMP's unused point
            continue;
          if (values[i] > 1 || values[i + 1] < 0 || values[i + 1] > 1)
            tokens_.fail(field.line, "point (" + text::number(values[i]) + ", " +
                                         text::number(values[i + 1]) +
                                         "): expected coordinates from 0 to 1");
          curve.points.push_back({values[i], values[i + 1]});
        }
      } else if (field.text == "samples") {
        curve.samples = readCountedNumbers("samples", "a sample value");
        for (const double v : curve.samples)
          if (v < 0 || v > 1)
            tokens_.fail(field.line, "sample " + text::number(v) + ": expected values from 0 to 1");
      } else {
        skipRest(); // n-points, n-samples, point-types
      }
    }
  }

  // "(NAME COUNT v1 ... vCOUNT)" after NAME: the values.
  std::vector<double> readCountedNumbers(const std::string &name, const std::string &what) {
    const Token countToken = tokens_.next();
    const double count = numberOf(countToken, tokens_, "the count of (" + name + " ...)");
    // The count is read as a double, so it must be shown to be whole: 2.5 fails since its floor is
    // 2. The upper limit keeps the conversion to int in range.
    if (count < 0 || count > 65536 || count != std::floor(count))
      tokens_.fail(countToken.line, "(" + name + " " + text::shown(countToken.text) +
                                        " ...): expected a count from 0 to 65536");
    std::vector<double> values;
    for (int i = 0; i < int(count); ++i) {
      const Token token = tokens_.next();
      // Gives too few values a message of their own; other wrong tokens, the end of the file
      // included, fail in numberOf.
      if (token.kind == Token::Kind::Close)
        tokens_.fail(token.line, "(" + name + " ...) says " + text::shown(countToken.text) +
                                     " values but holds " + std::to_string(i));
      values.push_back(numberOf(token, tokens_, what));
    }
    // Catches too many values: an extra one stands where ')' is due.
    expectClose(tokens_.next(), name);
    return values;
  }

  void expectClose(const Token &token, const std::string &name) {
    if (token.kind == Token::Kind::Close)
      return;
    std::string found = "the end of the file";
    if (token.kind != Token::Kind::End)
      found = '"' + text::shown(token.text) + '"';
    tokens_.fail(token.line, "expected ')' to close (" + name + " ...), found " + found);
  }

  void skipRest() {
    // Starts at 1 for the parenthesis already open. In (trc (a b)), after the name, the depth goes
    // to 2, then 1, then 0.
    int depth = 1;
    while (depth > 0) {
      const Token token = tokens_.next();
      if (token.kind == Token::Kind::End)
        tokens_.fail(token.line, "a setting is not closed: expected ')' before the end");
      depth += token.kind == Token::Kind::Open ? 1 : token.kind == Token::Kind::Close ? -1 : 0;
    }
  }

  Tokens tokens_;
  std::string channel_;
  std::vector<std::pair<std::string, GimpCurve>> curves_;
};

// "# GIMP Curves File": value, red, green, blue, alpha, each 17 x y pairs on 0..255.
std::vector<std::pair<std::string, GimpCurve>> readOldCurvesFile(const std::string &text,
                                                                 const std::string &origin) {
  // The lines carry no names, so the position alone tells the channel.
  static const char *const kChannels[] = {"value", "red", "green", "blue", "alpha"};
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line); // the header
  std::vector<std::pair<std::string, GimpCurve>> curves;
  for (int c = 0; c < 5; ++c) {
    const int lineNumber = c + 2;
    if (!std::getline(lines, line))
      throw Error(origin + ": line " + std::to_string(lineNumber) + ": the " + kChannels[c] +
                  " curve is missing: expected 5 lines of 17 x y pairs");
    std::istringstream numbers(line);
    GimpCurve curve;
    curve.line = lineNumber;
    for (int p = 0; p < 17; ++p) {
      int x = 0, y = 0;
      // Reads whole numbers only: "0.5" gives 0 and then fails at ".5".
      if (!(numbers >> x >> y))
        throw Error(origin + ": line " + std::to_string(lineNumber) +
                    ": expected 17 x y pairs, found " + std::to_string(p));
      if (x < 0)
        continue;
      if (x > 255 || y < 0 || y > 255)
        throw Error(origin + ": line " + std::to_string(lineNumber) + ": point (" +
                    std::to_string(x) + ", " + std::to_string(y) +
                    "): expected coordinates from 0 to 255");
      // Brought to 0..1 so that both formats share the later steps; 51 becomes 0.2.
      curve.points.push_back({x / 255.0, y / 255.0});
    }
    // Such a curve has no samples and is never free-hand, so only its points can be used.
    curves.emplace_back(kChannels[c], curve);
  }
  return curves;
}

// Natural cubic spline through points (increasing x), evaluated at x inside their range.
class Spline {
public:
  // Solves for the second derivative at each point, with 0 at both ends. The x values must
  // strictly increase, since their differences are divisors. With two points the derivatives stay
  // 0 and the curve is a straight line.
  explicit Spline(const std::vector<CurvePoint> &points) : p_(points), m_(points.size(), 0) {
    const size_t n = p_.size();
    if (n < 3)
      return;
    std::vector<double> c(n, 0), d(n, 0);
    // Forward elimination of a tridiagonal system; the zeros in c[0] and d[0] stand for the fixed
    // end. For (0,0), (1,1), (2,0): rhs = 6 * (-1 - 1) = -12, diag = 4, so d[1] = -3.
    for (size_t i = 1; i + 1 < n; ++i) {
      const double h0 = p_[i].x - p_[i - 1].x, h1 = p_[i + 1].x - p_[i].x;
      const double rhs = 6 * ((p_[i + 1].y - p_[i].y) / h1 - (p_[i].y - p_[i - 1].y) / h0);
      const double diag = 2 * (h0 + h1) - h0 * c[i - 1];
      c[i] = h1 / diag;
      d[i] = (rhs - h0 * d[i - 1]) / diag;
    }
    // Back substitution: each value needs its right neighbour, so the loop runs downwards from the
    // last inner point.
    for (size_t i = n - 2; i >= 1; --i) {
      m_[i] = d[i] - c[i] * m_[i + 1];
      if (i == 1)
        break;
    }
  }
  // Needs at least two points. An x that falls on an inner point uses the segment to its left.
  double operator()(double x) const {
    size_t i = 1;
    while (i + 1 < p_.size() && x > p_[i].x)
      ++i;
    const CurvePoint &a = p_[i - 1], &b = p_[i];
    const double h = b.x - a.x, t = (x - a.x) / h, u = 1 - t;
    // A straight line plus a cubic correction that vanishes at t = 0 and t = 1, so the curve meets
    // its points. With the points above, x = 0.5 gives 0.5 + 0.375 * 3 / 6 = 0.6875.
    return u * a.y + t * b.y + ((u * u * u - u) * m_[i - 1] + (t * t * t - t) * m_[i]) * h * h / 6;
  }

private:
  std::vector<CurvePoint> p_;
  std::vector<double> m_;
};

// The fewest points, at most 16, through which the spline follows the samples (0..255
// scale) within kFitTolerance; returns the largest deviation that remains.
double fitPoints(const std::vector<double> &samples, std::vector<CurvePoint> &points) {
  const size_t n = samples.size();
  // Spreads the samples evenly over 0..255; with 256 samples, sample i lies at x = i.
  auto xOf = [&](size_t i) { return n == 1 ? 0.0 : 255.0 * double(i) / double(n - 1); };
  // The two ends must differ for the spline to have a segment, so at least two samples are needed;
  // the caller checks this.
  std::vector<size_t> chosen = {0, n - 1};
  double largest = 0;
  for (;;) {
    std::vector<CurvePoint> candidate;
    for (const size_t i : chosen)
      candidate.push_back({xOf(i), samples[i] * 255});
    const Spline spline(candidate);
    largest = 0;
    size_t worst = 0;
    for (size_t i = 0; i < n; ++i) {
      const double deviation = std::abs(spline(xOf(i)) - samples[i] * 255);
      if (deviation > largest) {
        largest = deviation;
        worst = i;
      }
    }
    // With all slots used the fit is accepted whatever its deviation, which is why the deviation
    // is returned.
    if (largest <= kFitTolerance || chosen.size() >= size_t(kPointsPerCurve)) {
      points = candidate;
      return largest;
    }
    // Inserting in order keeps x increasing for the spline. The worst sample is not chosen yet,
    // since the spline passes through the chosen ones and their deviation stays below the
    // tolerance.
    chosen.insert(std::upper_bound(chosen.begin(), chosen.end(), worst), worst);
  }
}

} // namespace

// Reads either format into curves on 0..1, turns each into at most 16 points on 0..255 and lets
// assignCurve map them to sliders. Channels the file lacks get no assignments. notes may be null;
// it receives one line per fitted curve.
std::vector<Assignment> readGimpCurves(const std::string &text, const std::string &origin,
                                       const Parameters &params, std::vector<std::string> *notes) {
  std::vector<std::pair<std::string, GimpCurve>> curves;
  // rfind with position 0 tests only the start of the text. The match is case-sensitive, so the
  // newer header goes to SettingsReader.
  if (text.rfind("# GIMP Curves File", 0) == 0)
    curves = readOldCurvesFile(text, origin);
  else
    curves = SettingsReader(text, origin).read();

  std::vector<Assignment> assignments;
  for (auto &[channel, curve] : curves) {
    static const std::pair<const char *, Curve> kChannels[] = {{"value", Curve::Master},
                                                               {"red", Curve::Red},
                                                               {"green", Curve::Green},
                                                               {"blue", Curve::Blue}};
    const std::string &channelName = channel; // lambdas take no structured binding before C++20
    const auto found = std::find_if(std::begin(kChannels), std::end(kChannels),
                                    [&](const auto &entry) { return channelName == entry.first; });
    if (found == std::end(kChannels)) {
      if (channel != "alpha")
        throw Error(origin + ": line " + std::to_string(curve.line) + ": unknown channel \"" +
                    text::shown(channel) + "\": expected value, red, green, blue or alpha");
      // Alpha still had to parse without error above; only its result is dropped.
      continue; // the effect leaves alpha alone
    }
    const std::string name = std::string(kCurveNames[int(found->second)]) + " curve";
    std::vector<CurvePoint> points;
    // assignCurve rejects points whose X does not increase.
    std::sort(curve.points.begin(), curve.points.end(),
              [](const CurvePoint &a, const CurvePoint &b) { return a.x < b.x; });
    // Counted before points at one X are merged, so 17 points call for samples even if two share
    // an X.
    const bool tooManyPoints = curve.points.size() > size_t(kPointsPerCurve);
    if (curve.freeHand || tooManyPoints) {
      if (curve.samples.size() < 2)
        throw Error(origin + ": line " + std::to_string(curve.line) + ": the " +
                    (curve.freeHand ? "free-hand " : "") + name +
                    " has no (samples ...) to fit points to");
      // The fitted points are already on 0..255, unlike curve.points, which the other branch
      // scales.
      const double deviation = fitPoints(curve.samples, points);
      if (notes)
        notes->push_back(origin + ": the " + (curve.freeHand ? "free-hand " : "") + name +
                         (tooManyPoints ? " (" + std::to_string(curve.points.size()) + " points)"
                                        : std::string()) +
                         " was fitted to " + std::to_string(points.size()) +
                         " points; largest deviation " +
                         text::number(std::round(deviation * 1000) / 1000) + " of 255");
    } else {
      for (const CurvePoint &p : curve.points)
        points.push_back({p.x * 255, p.y * 255});
      // Two points at one X (GIMP allows it) cannot both be kept: the later one wins.
      for (size_t i = 1; i < points.size();)
        if (points[i].x <= points[i - 1].x)
          points.erase(points.begin() + std::ptrdiff_t(i - 1));
        else
          ++i;
    }
    // Checks the points again and fills the unused slots, so a short curve replaces a longer one
    // completely.
    const auto assigned = assignCurve(found->second, points, params, origin);
    assignments.insert(assignments.end(), assigned.begin(), assigned.end());
  }
  return assignments;
}

} // namespace presets
