#include "sensor/config_text.h"

#include <regex>

namespace {

int LineAt(const std::string& text, size_t pos) {
    int nLine = 1;
    for (size_t i = 0; i < pos && i < text.size(); ++i) {
        nLine += text[i] == '\n' ? 1 : 0;
    }
    return nLine;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
           c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

std::string Unescape(const std::string& value) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    for (size_t i = 0; i < value.size();) {
        bool bReplaced = false;
        if (value[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                if (value.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    out += c;
                    i += std::char_traits<char>::length(entity);
                    bReplaced = true;
                    break;
                }
            }
        }
        if (!bReplaced) {
            out += value[i++];
        }
    }
    return out;
}

std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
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

// The text without comments, each replaced by as many spaces and newlines, so that positions
// and lines stay where they were.
std::string WithoutComments(const std::string& text) {
    std::string out = text;
    for (size_t start = out.find("<!--"); start != std::string::npos;
         start = out.find("<!--", start)) {
        size_t end = out.find("-->", start + 4);
        end = end == std::string::npos ? out.size() : end + 3;
        for (size_t i = start; i < end; ++i) {
            out[i] = out[i] == '\n' ? '\n' : ' ';
        }
        start = end;
    }
    return out;
}

std::optional<std::string> Attribute(const std::string& tag, const char* name) {
    const std::regex attribute(std::string(R"((?:^|\s))") + name +
                               R"re(\s*=\s*(?:"([^"]*)"|'([^']*)'))re");
    std::smatch match;
    if (!std::regex_search(tag, match, attribute)) {
        return std::nullopt;
    }
    return Unescape(match[1].matched ? match[1].str() : match[2].str());
}

std::optional<bool> OnValue(const std::string& tag) {
    const std::optional<std::string> on = Attribute(tag, "on");
    if (!on) {
        return std::nullopt;
    }
    return *on == "true" || *on == "1";
}

std::string InnerText(const std::string& body, const char* element) {
    const std::regex inner(std::string("<") + element + R"(\s*>\s*([^<]*?)\s*</)" + element +
                           R"(\s*>)");
    std::smatch match;
    return std::regex_search(body, match, inner) ? Unescape(match[1].str()) : std::string();
}

}  // namespace

XmlProblem FindXmlProblem(const std::string& text) {
    std::vector<std::pair<std::string, size_t>> open;  // element names and where they opened
    bool bRoot = false;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        if (text[i] != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(text[i])) &&
                !(i == 0 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)) {
                return {LineAt(text, i), "text outside the root element"};
            }
            i += (i == 0 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) ? 3 : 1;
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0) {
            const size_t end = text.find("-->", i + 4);
            if (end == std::string::npos) {
                return {LineAt(text, i), "a comment that does not end"};
            }
            i = end + 3;
            continue;
        }
        if (text.compare(i, 2, "<?") == 0) {
            const size_t end = text.find("?>", i + 2);
            if (end == std::string::npos) {
                return {LineAt(text, i), "a declaration that does not end"};
            }
            i = end + 2;
            continue;
        }
        const bool bClosing = text.compare(i, 2, "</") == 0;
        size_t j = i + (bClosing ? 2 : 1);
        const size_t nameStart = j;
        while (j < n && IsNameChar(text[j])) {
            ++j;
        }
        const std::string name = text.substr(nameStart, j - nameStart);
        if (name.empty()) {
            return {LineAt(text, i), "a '<' that starts no element"};
        }
        // To the tag's end, stepping over quoted attribute values.
        char quote = 0;
        while (j < n && (quote != 0 || text[j] != '>')) {
            if (quote != 0) {
                quote = text[j] == quote ? 0 : quote;
            } else if (text[j] == '"' || text[j] == '\'') {
                quote = text[j];
            } else if (text[j] == '<') {
                return {LineAt(text, j), "the element <" + name + "> is not closed with '>'"};
            }
            ++j;
        }
        if (j >= n) {
            return {LineAt(text, i), "the element <" + name + "> is not closed with '>'"};
        }
        const bool bSelfClosing = !bClosing && text[j - 1] == '/';
        if (bClosing) {
            if (open.empty() || open.back().first != name) {
                return {LineAt(text, i),
                        open.empty()
                            ? "</" + name + "> closes nothing"
                            : "</" + name + "> where </" + open.back().first +
                                  "> (opened at line " +
                                  std::to_string(LineAt(text, open.back().second)) + ") belongs"};
            }
            open.pop_back();
        } else {
            if (open.empty() && bRoot) {
                return {LineAt(text, i), "a second root element <" + name + ">"};
            }
            bRoot = true;
            if (!bSelfClosing) {
                open.emplace_back(name, i);
            }
        }
        i = j + 1;
    }
    if (!open.empty()) {
        return {LineAt(text, n),
                "the end of the file, where </" + open.back().first + "> (opened at line " +
                    std::to_string(LineAt(text, open.back().second)) + ") belongs"};
    }
    if (!bRoot) {
        return {LineAt(text, n), "no element at all"};
    }
    return {};
}

std::vector<ConfigNode> ConfigNodes(const std::string& rawText) {
    const std::string text = WithoutComments(rawText);
    std::vector<ConfigNode> nodes;
    static const std::regex nodeTag(R"(<Node(\s[^>]*)?>)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), nodeTag);
         it != std::sregex_iterator(); ++it) {
        const std::string tag = (*it)[0].str();
        ConfigNode node;
        node.type = Attribute(tag, "type").value_or("");
        node.name = Attribute(tag, "name").value_or("");
        if (tag.size() < 2 || tag[tag.size() - 2] != '/') {
            const size_t bodyStart = static_cast<size_t>(it->position(0)) + tag.size();
            const size_t bodyEnd = text.find("</Node", bodyStart);
            const std::string body = text.substr(
                bodyStart, bodyEnd == std::string::npos ? std::string::npos : bodyEnd - bodyStart);
            const size_t queryStart = body.find("<Query");
            if (queryStart != std::string::npos) {
                const size_t queryEnd = body.find("</Query", queryStart);
                const std::string query =
                    body.substr(queryStart, queryEnd == std::string::npos ? std::string::npos
                                                                          : queryEnd - queryStart);
                node.queryVendor = InnerText(query, "Vendor");
                node.queryName = InnerText(query, "Name");
            }
        }
        nodes.push_back(node);
    }
    return nodes;
}

std::optional<std::string> RecordingFile(const std::string& rawText) {
    const std::string text = WithoutComments(rawText);
    static const std::regex recordingTag(R"(<Recording(\s[^>]*)?>)");
    std::smatch match;
    if (!std::regex_search(text, match, recordingTag)) {
        return std::nullopt;
    }
    return Attribute(match[0].str(), "file").value_or("");
}

std::optional<bool> MirrorWish(const std::string& rawText) {
    const std::string text = WithoutComments(rawText);
    static const std::regex globalMirror(R"(<GlobalMirror(\s[^>]*)?>)");
    std::smatch match;
    if (std::regex_search(text, match, globalMirror)) {
        if (std::optional<bool> on = OnValue(match[0].str())) {
            return on;
        }
    }
    static const std::regex depthNode(R"(<Node\s[^>]*type\s*=\s*["']Depth["'][^>]*>)");
    if (std::regex_search(text, match, depthNode)) {
        const size_t bodyStart = static_cast<size_t>(match.position(0) + match.length(0));
        const size_t bodyEnd = text.find("</Node", bodyStart);
        const std::string body = text.substr(
            bodyStart, bodyEnd == std::string::npos ? std::string::npos : bodyEnd - bodyStart);
        static const std::regex mirror(R"(<Mirror(\s[^>]*)?>)");
        std::smatch mirrorMatch;
        if (std::regex_search(body, mirrorMatch, mirror)) {
            return OnValue(mirrorMatch[0].str());
        }
    }
    return std::nullopt;
}

std::string ForPlayback(const std::string& rawText, const std::string& file) {
    std::string text = WithoutComments(rawText);
    static const std::regex recordingTag(R"(<Recording(\s[^>]*?)?(/?)>)");
    std::smatch match;
    if (std::regex_search(text, match, recordingTag)) {
        const std::string replacement =
            "<Recording file=\"" + Escape(file) + "\"" + match[2].str() + ">";
        text.replace(static_cast<size_t>(match.position(0)), static_cast<size_t>(match.length(0)),
                     replacement);
    }
    static const std::regex mirrors(
        R"(<(GlobalMirror|Mirror)(\s[^>]*)?/>|<(GlobalMirror|Mirror)(\s[^>]*)?>\s*</(GlobalMirror|Mirror)\s*>)");
    return std::regex_replace(text, mirrors, "");
}

std::string RecordingConfig(const std::string& file) {
    return "<OpenNI>\n"
           "  <Log writeToConsole=\"false\" writeToFile=\"false\"><LogLevel value=\"3\"/></Log>\n"
           "  <ProductionNodes>\n"
           "    <GlobalMirror on=\"true\"/>\n"
           "    <Recording file=\"" +
           Escape(file) +
           "\"/>\n"
           "    <Node type=\"User\" name=\"User1\">\n"
           "      <Query><Vendor>Saltiro</Vendor><Name>DepthTracker</Name></Query>\n"
           "    </Node>\n"
           "  </ProductionNodes>\n"
           "</OpenNI>\n";
}

bool AsksForSceneSensor(const ConfigNode& node) {
    return node.queryVendor == "Saltiro" && node.queryName == "SceneSensor";
}
