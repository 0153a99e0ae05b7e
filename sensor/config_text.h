#pragma once
// What the program reads of an OpenNI configuration before OpenNI does: whether it is
// well-formed XML (OpenNI only says "corrupted"), which nodes it asks for, the recording it
// plays and the mirror it asks for. A plain reader for the shape OpenNI's files have; it does
// not validate against OpenNI's schema.

#include <optional>
#include <string>
#include <vector>

// Where a text stops being well-formed XML; line 0 when it is well-formed.
struct XmlProblem {
    int nLine = 0;
    std::string what;
};
XmlProblem FindXmlProblem(const std::string& text);

// A <Node type="..."> of <ProductionNodes>, with its <Query>'s vendor and name (empty when
// not given).
struct ConfigNode {
    std::string type;  // "Depth", "Image", "User", ...
    std::string name;  // the node's instance name
    std::string queryVendor;
    std::string queryName;
};
std::vector<ConfigNode> ConfigNodes(const std::string& text);

// The file="..." of the first <Recording>, unescaped; nullopt when there is none.
std::optional<std::string> RecordingFile(const std::string& text);

// The mirror the configuration asks for: <GlobalMirror on=...>, else the depth node's
// <Mirror on=...>; nullopt when it says nothing.
std::optional<bool> MirrorWish(const std::string& text);

// The text with the first <Recording>'s file replaced by `file` and every <GlobalMirror> and
// <Mirror> element taken out (OpenNI's player cannot mirror, and fails on them).
std::string ForPlayback(const std::string& text, const std::string& file);

// A configuration that plays `file` with the free user tracker, mirrored.
std::string RecordingConfig(const std::string& file);

// True when the node asks for the scene sensor (vendor "Saltiro", name "SceneSensor").
bool AsksForSceneSensor(const ConfigNode& node);
