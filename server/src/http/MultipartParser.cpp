/*
 * Splits a multipart/form-data body into named parts. boundaryOf pulls the boundary out of the
 * Content-Type value. parse then walks the body with a single position, stepping from one
 * delimiter to the next. It hands each part's header block to parsePartHeaders and copies the
 * bytes up to the following delimiter. Any structural surprise ends the walk with error text
 * instead of a partial list.
 */
#include "http/MultipartParser.hpp"

#include <algorithm>
#include <cctype>

#include "http/HeaderParameters.hpp"

namespace corvane::server {
namespace {

constexpr std::string_view kCrlf = "\r\n";

// Compares the first prefix.size() bytes without regard to ASCII case; callers also check the
// name's length, which turns this into a whole-name comparison.
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// Reads the header block of one part (up to and including the blank line).
std::variant<MultipartPart, std::string> parsePartHeaders(std::string_view headers) {
  MultipartPart part;
  bool haveDisposition = false;
  // Each pass takes one header line; a last line without a trailing CRLF is taken whole and ends
  // the loop.
  while (!headers.empty()) {
    const auto end = headers.find(kCrlf);
    const auto line = headers.substr(0, end);
    headers = end == std::string_view::npos ? std::string_view{} : headers.substr(end + 2);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::string("malformed part header");
    const auto name = line.substr(0, colon);
    const auto value = line.substr(colon + 1);
    // The size check makes this an exact case-insensitive match, so a longer name that merely
    // starts with these letters is not taken for it.
    if (startsWithIgnoreCase(name, "content-disposition") && name.size() == 19) {
      const auto params = HeaderParameters::parse(value);
      if (params.token != "form-data") return std::string("part disposition is not form-data");
      const auto n = params.parameters.find("name");
      // A missing or empty name rejects the whole body, since the part would have no field to
      // belong to.
      if (n == params.parameters.end() || n->second.empty()) return std::string("part without a name");
      part.name = n->second;
      if (const auto f = params.parameters.find("filename"); f != params.parameters.end()) {
        part.filename = f->second;
      }
      haveDisposition = true;
    } else if (startsWithIgnoreCase(name, "content-type") && name.size() == 12) {
      const auto params = HeaderParameters::parse(value);
      part.contentType = params.token;
    }
  }
  if (!haveDisposition) return std::string("part without Content-Disposition");
  return part;
}

}  // namespace

std::optional<std::string> MultipartParser::boundaryOf(std::string_view contentType) {
  const auto params = HeaderParameters::parse(contentType);
  if (params.token != "multipart/form-data") return std::nullopt;
  const auto b = params.parameters.find("boundary");
  // An empty boundary, or one over 70 characters, counts as absent.
  if (b == params.parameters.end() || b->second.empty() || b->second.size() > 70) return std::nullopt;
  return b->second;
}

MultipartParser::Result MultipartParser::parse(std::string_view contentType, std::string_view body) {
  const auto boundary = boundaryOf(contentType);
  if (!boundary) return std::string("Content-Type is not multipart/form-data with a boundary");
  const std::string dashBoundary = "--" + *boundary;
  // Only a boundary that starts a line ends a part: with boundary "xyz" the delimiter is CRLF
  // followed by "--xyz", so "--xyz" inside content that does not follow a line break stays data.
  const std::string delimiter = "\r\n" + dashBoundary;

  // The first delimiter opens the body, possibly after a preamble.
  std::size_t pos = 0;
  // Without a preamble the body starts with "--xyz". Otherwise the first CRLF-led delimiter is
  // searched for and the +2 skips its CRLF. Either way pos then lands just past the boundary text.
  if (body.substr(0, dashBoundary.size()) != dashBoundary) {
    pos = body.find(delimiter);
    if (pos == std::string_view::npos) return std::string("multipart body has no boundary");
    pos += 2;
  }
  pos += dashBoundary.size();

  std::vector<MultipartPart> parts;
  for (;;) {
    // Two dashes right after a boundary close the body; anything after them is not read.
    if (body.substr(pos, 2) == "--") return parts;  // closing delimiter
    // Transport padding (spaces, tabs) may follow a delimiter before CRLF.
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    if (body.substr(pos, 2) != kCrlf) return std::string("malformed boundary line");
    pos += 2;

    const auto headersEnd = body.find("\r\n\r\n", pos);
    // A part without headers starts with the blank line straight away.
    std::string_view headerBlock;
    std::size_t contentStart = 0;
    if (body.substr(pos, 2) == kCrlf) {
      contentStart = pos + 2;
    } else {
      if (headersEnd == std::string_view::npos) return std::string("part headers are not terminated");
      headerBlock = body.substr(pos, headersEnd - pos);
      contentStart = headersEnd + 4;
    }
    auto headers = parsePartHeaders(headerBlock);
    if (auto* error = std::get_if<std::string>(&headers)) return *error;

    // The part's bytes run up to, but not including, the CRLF that belongs to the next delimiter;
    // for example "hi" then CRLF then "--xyz" yields data "hi".
    const auto contentEnd = body.find(delimiter, contentStart);
    if (contentEnd == std::string_view::npos) return std::string("multipart body is not terminated");
    auto& part = std::get<MultipartPart>(headers);
    part.data = std::string(body.substr(contentStart, contentEnd - contentStart));
    parts.push_back(std::move(part));
    // pos now sits right after the boundary text, where the next pass checks for "--" or CRLF.
    pos = contentEnd + delimiter.size();
  }
}

}  // namespace corvane::server
