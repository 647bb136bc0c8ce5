#include "wdl/xlsx_xml.h"

// expat is linked from its static archive (no import declarations).
#define XML_STATIC
#include <expat.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "codes/try.h"
#include "platform/keyed_hash.h"

namespace wdl::xlsxml {
namespace {

constexpr size_t kChunk = size_t{64} << 10;
// No workbook part comes near these; each keeps expat's own tables and
// buffers small (it keeps every distinct name, an open tag's record for
// each level, and a whole tag until its end arrives).
constexpr int kMaxDepth = 256;
constexpr size_t kMaxNames = 4096;
constexpr long long kMaxTagBytes = 8LL << 20;

struct Context {
  XML_Parser parser;
  Handler& handler;
  int depth = 0;
  XML_Index last_event = 0;  // where the latest event ended
  std::unordered_set<std::string, platform::KeyedTextHash, std::equal_to<>> names;

  // expat holds the bytes past the end of the latest event, and only
  // those: each tag, comment or instruction is bounded by itself.
  void Mark() {
    last_event = std::max(last_event, XML_GetCurrentByteIndex(parser) + XML_GetCurrentByteCount(parser));
  }
  // Keeps count of the distinct names; false past the limit.
  bool Note(const char* name) {
    std::string_view n(name);
    if (names.find(n) != names.end()) return true;
    if (names.size() >= kMaxNames) return false;
    names.emplace(n);
    return true;
  }
  void Fail(std::string text) {
    handler.Fail(std::move(text));
    StopOnFailure();
  }
  void StopOnFailure() {
    if (!handler.failure().empty()) XML_StopParser(parser, XML_FALSE);
  }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* c = static_cast<Context*>(data);
  if (!c->handler.failure().empty()) return;
  c->Mark();
  bool known = c->Note(name);
  for (const XML_Char** a = atts; known && *a != nullptr; a += 2) known = c->Note(*a);
  if (!known) return c->Fail("more than " + std::to_string(kMaxNames) + " distinct names");
  if (c->depth >= kMaxDepth) return c->Fail("elements nested deeper than " + std::to_string(kMaxDepth));
  c->handler.Start(LocalName(name), c->depth, Attributes(atts));
  ++c->depth;
  c->StopOnFailure();
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  auto* c = static_cast<Context*>(data);
  if (!c->handler.failure().empty()) return;
  c->Mark();
  --c->depth;
  c->handler.End(LocalName(name), c->depth);
  c->StopOnFailure();
}

void XMLCALL OnText(void* data, const XML_Char* s, int len) {
  auto* c = static_cast<Context*>(data);
  if (!c->handler.failure().empty()) return;
  c->Mark();
  c->handler.Text(std::string_view(s, static_cast<size_t>(len)));
  c->StopOnFailure();
}

// Comments, processing instructions, white space outside the root and the
// XML declaration: nothing the readers want, but each ends a piece expat
// holds.
void XMLCALL OnOther(void* data, const XML_Char*, int) { static_cast<Context*>(data)->Mark(); }

// Workbook parts have no document type: refusing one refuses entity
// definitions (nested expansions, external files) before any is read.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<Context*>(data)->Fail("document type declarations are not allowed");
}

struct ParserFree {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

}  // namespace

std::string_view LocalName(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

const char* Attributes::Get(std::string_view local) const {
  for (const char** a = list_; *a != nullptr; a += 2) {
    if (LocalName(*a) == local) return a[1];
  }
  return nullptr;
}

tl::expected<void, std::string> Parse(const Source& source, Handler& handler) {
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) return tl::unexpected(std::string("out of memory"));
  Context c{parser.get(), handler, 0, 0, {}};
  XML_SetUserData(parser.get(), &c);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
  XML_SetDefaultHandlerExpand(parser.get(), OnOther);
  long long fed = 0;
  for (bool last = false; !last;) {
    // expat reads a tag that has not ended again from its start at every
    // call: feeding as much again as it holds keeps a long tag's reading
    // linear, and feeding no more than the tag limit leaves keeps it found.
    const long long open = fed - c.last_event;
    const size_t want = std::max(kChunk, static_cast<size_t>(std::min(open, kMaxTagBytes - open)));
    void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(want));
    if (buffer == nullptr) return tl::unexpected(std::string("out of memory"));
    VORN_TRY_ASSIGN(const size_t got, source(static_cast<char*>(buffer), want));
    last = got == 0;
    fed += static_cast<long long>(got);
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      if (!handler.failure().empty()) return tl::unexpected(handler.failure());
      return tl::unexpected("line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                            XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    if (fed - c.last_event > kMaxTagBytes) {
      return tl::unexpected("a tag or comment longer than " + std::to_string(kMaxTagBytes >> 20) + " MiB");
    }
  }
  if (!handler.failure().empty()) return tl::unexpected(handler.failure());
  return {};
}

}  // namespace wdl::xlsxml
