/*
 * Checks the JSON text that dumpNodeTree writes for a node tree, and the string escaping done by
 * jsonEscape. The tree test builds a small scene, dumps it from the panel down and compares the
 * whole output, so key order, indentation and number format are all fixed by it. The escaping
 * cases run as a parameterised suite, one input and expected output at a time.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/NodeDump.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// Stands in for a node that shows text or a picture, by overriding the three getters whose values
// appear in the dump as type, text and image.
class Labelled : public Node {
  public:
    ENGINE_CREATE_FUNC(Labelled)
    std::string text, image;
    std::string getTypeName() const override { return "Labelled"; }
    std::string getDumpText() const override { return text; }
    std::string getDumpImage() const override { return image; }
};

TEST(NodeDump, WritesWorldPositionsBoxesAndChildrenInVisitOrder) {
    Harness h;
    Scene* scene = Scene::create();
    Node* panel = Node::create();
    panel->setPosition(100, 200);
    panel->setTag(1114);
    scene->addChild(panel);
    auto* label = Labelled::create();
    label->text = "Hi";
    label->image = "main::tile.png";
    label->setName("title");
    label->setContentSize({40, 20});
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(10.125f, 0);
    label->setOpacity(128);
    label->setVisible(false);
    panel->addChild(label, 2);
    // Added second but with z -1, so it comes before the label, whose z is 2, in the dumped
    // children.
    panel->addChild(Node::create(), -1, 7);

    // Positions are in world space and rounded to two decimals: the label's x is 100 + 10.125 =
    // 110.125, written 110.13. Its box starts half its size before that because of the centred
    // anchor: 110.125 − 20 gives 90.13, and 200 − 10 gives 190.
    const std::string json = dumpNodeTree(panel);
    EXPECT_EQ(
        json,
        "{\n"
        "  \"type\": \"Node\",\n  \"tag\": 1114,\n  \"name\": \"\",\n  \"visible\": true,\n"
        "  \"opacity\": 255,\n  \"x\": 100,\n  \"y\": 200,\n  \"box\": [100, 200, 0, 0],\n"
        "  \"text\": \"\",\n  \"image\": \"\",\n  \"children\": [\n"
        "    {\n"
        "      \"type\": \"Node\",\n      \"tag\": 7,\n      \"name\": \"\",\n      \"visible\": true,\n"
        "      \"opacity\": 255,\n      \"x\": 100,\n      \"y\": 200,\n      \"box\": [100, 200, 0, 0],\n"
        "      \"text\": \"\",\n      \"image\": \"\",\n      \"children\": []\n"
        "    },\n"
        "    {\n"
        "      \"type\": \"Labelled\",\n      \"tag\": -1,\n      \"name\": \"title\",\n"
        "      \"visible\": false,\n      \"opacity\": 128,\n      \"x\": 110.13,\n      \"y\": 200,\n"
        "      \"box\": [90.13, 190, 40, 20],\n      \"text\": \"Hi\",\n"
        "      \"image\": \"main::tile.png\",\n      \"children\": []\n"
        "    }\n"
        "  ]\n"
        "}\n");
    EXPECT_EQ(dumpNodeTree(nullptr), "null\n");
}

struct EscapeCase {
    std::string in, out;
};

class JsonEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscape, ProducesAValidJsonStringBody) {
    EXPECT_EQ(jsonEscape(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonEscape,
                         ::testing::Values(EscapeCase{"plain", "plain"}, EscapeCase{"a\"b\\c", "a\\\"b\\\\c"},
                                           EscapeCase{"line\nnext\ttab", "line\\nnext\\ttab"},
                                           EscapeCase{std::string("\x01\x1f", 2), "\\u0001\\u001f"},
                                           EscapeCase{"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
                                           EscapeCase{"bad\xff\xc3", "bad\\ufffd\\ufffd"},
                                           EscapeCase{"\xc0\xaf", "\\ufffd\\ufffd"}));  // overlong '/'

}  // namespace
