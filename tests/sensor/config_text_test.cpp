// What the program reads of a configuration before OpenNI does.
#include "sensor/config_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigText, FindsWhereTheXmlBreaks) {
    struct Case {
        const char* text;
        int nLine;
    };
    const Case cases[] = {
        {"<OpenNI/>", 0},
        {"<?xml version=\"1.0\"?>\n<!-- a <comment> -->\n<OpenNI a=\"x>y\"><B/></OpenNI>\n", 0},
        {"", 1},
        {"<OpenNI>\n<A>\n</B>\n</OpenNI>", 3},
        {"<OpenNI>\n<A>\n", 3},
        {"<OpenNI>\n  <Node type=\"Depth\"\n</OpenNI>", 3},
        {"<A/>\n<B/>", 2},
        {"<A/>\ntext", 2},
        {"<!-- never ends\n<A/>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const XmlProblem problem = FindXmlProblem(c.text);
        EXPECT_EQ(problem.nLine, c.nLine) << problem.what;
        EXPECT_EQ(problem.what.empty(), c.nLine == 0);
    }
}

TEST(ConfigText, ReadsNodesRecordingAndMirror) {
    const std::string text =
        "<OpenNI><ProductionNodes>\n"
        "<!-- <Recording file=\"commented.oni\"/> -->\n"
        "<Recording file=\"a &amp; b.oni\" />\n"
        "<Node type=\"Depth\" name=\"D\"><Query><Vendor>PrimeSense</Vendor></Query>\n"
        "  <Configuration><Mirror on=\"false\"/></Configuration></Node>\n"
        "<Node type=\"User\" name=\"U\"><Query><Vendor> Saltiro </Vendor>"
        "<Name>SceneSensor</Name></Query></Node>\n"
        "<Node type=\"Image\" name=\"I\"/>\n"
        "</ProductionNodes></OpenNI>\n";
    const std::vector<ConfigNode> nodes = ConfigNodes(text);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].type + nodes[0].name + nodes[0].queryVendor + "|" + nodes[0].queryName,
              "DepthDPrimeSense|");
    EXPECT_TRUE(AsksForSceneSensor(nodes[1]));
    EXPECT_EQ(nodes[2].type + nodes[2].queryVendor, "Image");
    EXPECT_EQ(RecordingFile(text), "a & b.oni");
    EXPECT_EQ(MirrorWish(text), false);
    EXPECT_EQ(MirrorWish("<OpenNI><GlobalMirror on=\"true\"/>" + text.substr(8)), true);
    EXPECT_EQ(MirrorWish("<OpenNI/>"), std::nullopt);
    EXPECT_EQ(RecordingFile("<OpenNI/>"), std::nullopt);

    const std::string played = ForPlayback(text, "/abs/\"x\".oni");
    EXPECT_EQ(RecordingFile(played), "/abs/\"x\".oni");
    EXPECT_EQ(played.find("Mirror"), std::string::npos) << played;
    EXPECT_EQ(FindXmlProblem(played).nLine, 0);
    EXPECT_EQ(ConfigNodes(played).size(), 3u);

    const std::string made = RecordingConfig("/t/a<b.oni");
    EXPECT_EQ(FindXmlProblem(made).nLine, 0);
    EXPECT_EQ(RecordingFile(made), "/t/a<b.oni");
    EXPECT_EQ(MirrorWish(made), true);
}

}  // namespace
