/*
 * Checks the registry of command specs and the two JSON documents printed from it, mostly as exact
 * text. A spec is registered under a key, and HandleSchemaOrDescribe looks it up and answers with
 * an outcome, output text and error text. The schema document sorts its keys and holds parameters
 * as an object, while the describe document has a fixed key order and keeps parameters as an array
 * in registered order. Registered entries stay after a test ends, so the tests use different keys.
 * The helpers for parameter text, data schemas, command paths and rendering are also called
 * directly.
 */
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "schema/handle.h"
#include "schema/schema.h"

namespace {

using schema::Outcome;

// The history get entry as its command registers it (output schema built as
// a record on purpose: the documents still print its keys sorted).
schema::Spec HistoryGet(std::string key) {
  jsonv::Object out = jsonv::Object::Record();
  // Set out of alphabetical order on purpose of the check: request_id goes in first but must be
  // printed fifth.
  out.set("request_id", "string").set("command", "string").set("exit_code", "integer");
  out.set("status", "string").set("executed_at", "string").set("summary", "string");
  out.set("output_snippet", "string");
  schema::Spec s;
  s.command = std::move(key);
  s.description = "Get a single command history record by request_id";
  s.parameters = {{.name = "request_id",
                   .type = "string",
                   .required = true,
                   .description = "The request ID of the history record"}};
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

TEST(SchemaDocuments, HistoryGetByteForByte) {
  // The lookup key and the spec's own command differ here; the documents print the command,
  // "history get", not the key.
  schema::Register("test history get", HistoryGet("history get"));
  // Shared by both expected documents, so its inner lines are indented for a value one level down.
  const std::string output_schema = R"({
    "command": "string",
    "executed_at": "string",
    "exit_code": "integer",
    "output_snippet": "string",
    "request_id": "string",
    "status": "string",
    "summary": "string"
  })";
  schema::Answer a = schema::HandleSchemaOrDescribe(true, false, "test history get");
  EXPECT_EQ(a.outcome, Outcome::Answered);
  EXPECT_EQ(a.err, "");
  EXPECT_EQ(a.out, R"({
  "command": "history get",
  "description": "Get a single command history record by request_id",
  "output_schema": )" + output_schema + R"(,
  "parameters": {
    "request_id": {
      "description": "[required] The request ID of the history record",
      "required": true,
      "type": "string"
    }
  },
  "version": "1.0"
}
)");
  a = schema::HandleSchemaOrDescribe(false, true, "test history get");
  EXPECT_EQ(a.outcome, Outcome::Answered);
  EXPECT_EQ(a.out, R"({
  "version": "1.0",
  "command": "history get",
  "description": "Get a single command history record by request_id",
  "parameters": [
    {
      "name": "request_id",
      "type": "string",
      "required": true,
      "description": "[required] The request ID of the history record"
    }
  ],
  "output_schema": )" + output_schema + R"(
}
)");
  // Both flags: the schema document only.
  EXPECT_EQ(schema::HandleSchemaOrDescribe(true, true, "test history get").out,
            schema::HandleSchemaOrDescribe(true, false, "test history get").out);
}

// Absent parts differ between the documents: no parameters gives {} in the schema but null in
// describe, and a missing output schema is null in both. Examples, when there are none, are left
// out of describe altogether. A command's description keeps its outer spaces, while a parameter's
// is trimmed.
TEST(SchemaDocuments, EmptyEntryAndParameterRules) {
  schema::Register("test bare", schema::Spec{.command = "bare", .description = " untrimmed "});
  EXPECT_EQ(schema::HandleSchemaOrDescribe(true, false, "test bare").out,
            "{\n  \"command\": \"bare\",\n  \"description\": \" untrimmed \",\n  \"output_schema\": null,\n"
            "  \"parameters\": {},\n  \"version\": \"1.0\"\n}\n");
  EXPECT_EQ(schema::HandleSchemaOrDescribe(false, true, "test bare").out,
            "{\n  \"version\": \"1.0\",\n  \"command\": \"bare\",\n  \"description\": \" untrimmed \",\n"
            "  \"parameters\": null,\n  \"output_schema\": null\n}\n");

  schema::Spec s;
  s.version = "2.0";
  s.command = "full";
  s.description = "a&b";
  // The defaults false and 0 must still be printed, since being set is what counts, not being
  // truthy; "kind" has none and gets no default line. "kind" is required yet described as
  // "[optional]", and that text is kept because a tag already present wins over the flag.
  s.parameters = {
      {.name = "public", .type = "boolean", .description = "  \tpublic <only>\n", .default_value = false},
      {.name = "kind",
       .type = "string",
       .required = true,
       .description = "[optional] kept as is",
       .enum_values = {"a", "b"},
       .example = "a"},
      {.name = "size", .type = "integer", .default_value = 0},
  };
  s.examples = {{.scene = "list", .command = "vorn x --kind a"}};
  schema::Register("test full", s);

  EXPECT_EQ(schema::HandleSchemaOrDescribe(true, false, "test full").out, R"({
  "command": "full",
  "description": "a\u0026b",
  "output_schema": null,
  "parameters": {
    "kind": {
      "description": "[optional] kept as is",
      "enum": [
        "a",
        "b"
      ],
      "required": true,
      "type": "string"
    },
    "public": {
      "default": false,
      "description": "[optional] public \u003conly\u003e",
      "required": false,
      "type": "boolean"
    },
    "size": {
      "default": 0,
      "description": "[optional] ",
      "required": false,
      "type": "integer"
    }
  },
  "version": "2.0"
}
)");
  const std::string describe = R"({
  "version": "2.0",
  "command": "full",
  "description": "a\u0026b",
  "parameters": [
    {
      "name": "public",
      "type": "boolean",
      "required": false,
      "description": "[optional] public \u003conly\u003e",
      "default": false
    },
    {
      "name": "kind",
      "type": "string",
      "required": true,
      "description": "[optional] kept as is",
      "enum": [
        "a",
        "b"
      ],
      "example": "a"
    },
    {
      "name": "size",
      "type": "integer",
      "required": false,
      "description": "[optional] ",
      "default": 0
    }
  ],
  "output_schema": null,
  "examples": [
    {
      "scene": "list",
      "command": "vorn x --kind a"
    }
  ]
}
)";
  EXPECT_EQ(schema::HandleSchemaOrDescribe(false, true, "test full").out, describe);
  // The stored entry is left as registered: asking again prints the same.
  EXPECT_EQ(schema::HandleSchemaOrDescribe(false, true, "test full").out, describe);
  // Comparing the two prints cannot show a changed entry by itself, because formatting an already
  // tagged text leaves it alone. The raw description, tab and newline included, is the proof that
  // formatting worked on a copy.
  EXPECT_EQ(schema::GetSpec("test full")->parameters[0].description, "  \tpublic <only>\n");
}

TEST(SchemaRegistry, ReplaceAndUnregistered) {
  schema::Register("test replaced", schema::Spec{.command = "one"});
  // Registering a key again replaces the earlier spec without an error.
  schema::Register("test replaced", schema::Spec{.command = "two"});
  EXPECT_EQ(schema::GetSpec("test replaced")->command, "two");
  auto keys = schema::RegisteredCommands();
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

  // With both flags set the schema side answers here as well, so the message speaks of a schema,
  // not a description.
  schema::Answer a = schema::HandleSchemaOrDescribe(true, true, "no such");
  EXPECT_EQ(a.outcome, Outcome::Unregistered);
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.err, "no schema registered for command: no such\n");
  a = schema::HandleSchemaOrDescribe(false, true, "no such");
  EXPECT_EQ(a.outcome, Outcome::Unregistered);
  EXPECT_EQ(a.err, "no description registered for command: no such\n");
  // With neither flag set the key is not reported as unknown; handled() is false, so a caller can
  // tell that nothing was asked for.
  a = schema::HandleSchemaOrDescribe(false, false, "no such");
  EXPECT_EQ(a.outcome, Outcome::NotAsked);
  EXPECT_FALSE(a.handled());
}

// Text is trimmed, then tagged by the required flag unless it already starts with a tag. The space
// after the bracket is part of the tag, so "[required]x" counts as untagged and gets "[optional] "
// in front. Trimming reaches beyond ASCII blanks, as the last row shows.
TEST(SchemaFormat, ParameterDescriptions) {
  struct Case {
    const char* desc;
    bool required;
    const char* want;
  } cases[] = {
      {"Name", true, "[required] Name"},
      {"Name", false, "[optional] Name"},
      {"", false, "[optional] "},
      {"[optional] x", true, "[optional] x"},
      {"[required] x", false, "[required] x"},
      {"[required]x", false, "[optional] [required]x"},
      {"\xE3\x80\x80 spaced \n", true, "[required] spaced"},
  };
  for (const auto& c : cases) {
    schema::Parameter p{.name = "p", .required = c.required, .description = c.desc};
    EXPECT_EQ(schema::FormatParameterDescription(p), c.want) << c.desc;
  }
  // A later parameter of the same name wins in the schema map.
  auto m = schema::ParametersAsMap({{.name = "p", .type = "string"}, {.name = "p", .type = "integer"}});
  EXPECT_EQ(jsonv::Write(m), R"({"p":{"description":"[optional] ","required":false,"type":"integer"}})");
}

TEST(SchemaBuilders, DataOutputSchemas) {
  // Given out of order to show that the properties are printed sorted. An empty description is
  // dropped, but an empty type is still written, as "count" shows.
  schema::Properties props = {
      {"zone", {.type = "string", .description = "Zone code"}},
      {"name", {.type = "string"}},
      {"count", {}},
  };
  EXPECT_EQ(jsonv::Write(schema::DataOutputSchema(props), {.indent = true}), R"({
  "// 通用字段": "version/request_id/exit_code/message/metadata 遵循《CLI公共规范参考文档》§6.1",
  "data": {
    "properties": {
      "count": {
        "type": ""
      },
      "name": {
        "type": "string"
      },
      "zone": {
        "description": "Zone code",
        "type": "string"
      }
    },
    "type": "object"
  }
})");
  // The array form wraps the same kind of object schema in "items". Without the indent option the
  // text is one line.
  EXPECT_EQ(jsonv::Write(schema::DataArrayOutputSchema({{"code", {.type = "string", .description = "c"}}})),
            R"({"// 通用字段":"version/request_id/exit_code/message/metadata 遵循《CLI公共规范参考文档》§6.1",)"
            R"("data":{"items":{"properties":{"code":{"description":"c","type":"string"}},"type":"object"},)"
            R"("type":"array"}})");
}

TEST(SchemaCommandPath, StripsProgramName) {
  // The program name is removed only as a whole first word, so "vornx ls" stays as it is, and the
  // bare name leaves an empty key.
  EXPECT_EQ(schema::CommandPathKey("vorn history ls"), "history ls");
  EXPECT_EQ(schema::CommandPathKey("vorn"), "");
  EXPECT_EQ(schema::CommandPathKey("vornx ls"), "vornx ls");
  EXPECT_EQ(schema::CommandPathKey("other ls"), "other ls");
}

TEST(SchemaRender, WriteFailure) {
  std::ostringstream ok;
  EXPECT_TRUE(schema::RenderSchema(ok, jsonv::Value(jsonv::Object())));
  EXPECT_EQ(ok.str(), "{}\n");
  std::ostringstream bad;
  // A stream already marked bad makes the write fail, and the failure must come back as an error
  // rather than pass unnoticed.
  bad.setstate(std::ios::badbit);
  auto r = schema::RenderDescribe(bad, schema::Spec{});
  ASSERT_FALSE(r);
  // Finding the prefix at position 0 means the text starts with it; what follows is left open.
  EXPECT_EQ(r.error().rfind("write describe: ", 0), 0u);
}

}  // namespace
