/*
 * Pins down how annotation marks are read from JSON, written back and rejected. Literal records go
 * through Annotation::fromJson, a single shape's reader or listFromStoredJson, and the tests
 * compare the resulting object, its dumped text or the exception type. Single reads and stored
 * lists are tested apart because a mark without a shape makes the first throw, while the second
 * leaves it out. The fixture puts its own logging service in place before each test and restores
 * the earlier one afterwards, which lets the list test count the warnings that a read produced.
 */
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/tests/json_text.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;

namespace {

// gtest builds a new fixture object for each test, so log records buffered by one test cannot be
// counted by the next. Members are constructed in declaration order, so the virtual clock exists
// before the logging service and outlives it.
class Annotations : public ::testing::Test {
protected:
    void SetUp() override {
        // The call hands back the instance it displaces; without keeping it, TearDown would have
        // nothing to restore.
        previous_ = AppLoggingService::replaceInstanceForTesting(logs_);
        logs_->initialize("test");
    }
    // gtest runs this even after a fatal assertion has ended the test body early, so tests that
    // follow in the same process do not inherit this logger.
    void TearDown() override { AppLoggingService::replaceInstanceForTesting(previous_); }

    engine::ScopedVirtualClock clock_;
    std::shared_ptr<AppLoggingService> logs_ = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previous_;
};

// Output is compared as text, not as parsed values, so key order, null members and number forms
// such as 1.0 against 1 are all part of what is checked. A change in the writer's member order
// fails here.
TEST_F(Annotations, EachShapeRoundTripsByteForByte) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Colours traced: 255 is 0x000000FF and comes back as 4278190335, or 0xFF0000FF; -1 is taken
    // as 32 set bits and comes back as 4294967295. The stroke width 0.1 passes through a float,
    // whose nearest value prints as 0.10000000149011612 once widened to double.
    const Case cases[] = {
        // Every optional value set; "source" and "measurements" are read but never written;
        // the alpha byte 0x80 comes back as 0xFF; integers come back as floats.
        {R"({"id":"m1","type":"AnnotationType.arrow","startPoint":{"x":0.1,"y":0.2},"endPoint":{"x":1,"y":0.6},)"
         R"("expectedLength":5,"unit":"m","referenceSize":{"width":1000,"height":500},"label":"Wall A",)"
         R"("metadata":{"group":"A1","n":3},"paint":{"color":2164195328,"strokeWidth":2,"style":"fill"},)"
         R"("source":"agent","measurements":[{"id":"q1"}],"createdAt":"2024-03-05T04:07:09.120Z"})",
         R"({"id":"m1","type":"AnnotationType.arrow","startPoint":{"x":0.1,"y":0.2},"endPoint":{"x":1.0,"y":0.6},)"
         R"("expectedLength":5.0,"unit":"m","referenceSize":{"width":1000.0,"height":500.0},"label":"Wall A",)"
         R"("metadata":{"group":"A1","n":3},"paint":{"color":4294901760,"strokeWidth":2.0,"style":"fill"},)"
         R"("createdAt":"2024-03-05T04:07:09.120Z"})"},
        // Unset values written as null; the rectangle kept unnormalised; a single-precision stroke.
        {R"({"id":"r1","type":"AnnotationType.rectangle","rectangle":{"left":0.3,"top":0.1,"right":0.1,"bottom":0.2},)"
         R"("paint":{"color":255,"strokeWidth":0.1}})",
         R"({"id":"r1","type":"AnnotationType.rectangle","rectangle":{"left":0.3,"top":0.1,"right":0.1,"bottom":0.2},)"
         R"("expectedWidth":null,"expectedHeight":null,"unit":null,"referenceSize":null,"label":null,"metadata":{},)"
         R"("paint":{"color":4278190335,"strokeWidth":0.10000000149011612,"style":"stroke"}})"},
        // Null metadata becomes an empty map; "FILL" is not fill; a null time is left out.
        {R"({"id":"o1","type":"AnnotationType.oval","boundingRect":{"left":0,"top":0,"right":0.2,"bottom":0.1},)"
         R"("expectedRadius":null,"metadata":null,"paint":{"color":4278190080,"strokeWidth":1.5,"style":"FILL"},)"
         R"("updatedAt":"2024-03-05T04:07:09Z","deletedAt":null})",
         R"({"id":"o1","type":"AnnotationType.oval","boundingRect":{"left":0.0,"top":0.0,"right":0.2,"bottom":0.1},)"
         R"("expectedRadius":null,"unit":null,"referenceSize":null,"label":null,"metadata":{},)"
         R"("paint":{"color":4278190080,"strokeWidth":1.5,"style":"stroke"},"updatedAt":"2024-03-05T04:07:09.000Z"})"},
        // A missing "isClosed" reads as open and is written as false.
        {R"({"id":"f1","type":"AnnotationType.freeform","points":[{"x":0,"y":0},{"x":1,"y":0.5}],"expectedArea":2.5,)"
         R"("paint":{"color":-1,"strokeWidth":3}})",
         R"({"id":"f1","type":"AnnotationType.freeform","points":[{"x":0.0,"y":0.0},{"x":1.0,"y":0.5}],)"
         R"("isClosed":false,"expectedPerimeter":null,"expectedArea":2.5,"unit":null,"referenceSize":null,)"
         R"("label":null,"metadata":{},"paint":{"color":4294967295,"strokeWidth":3.0,"style":"stroke"}})"},
    };
    for (const Case& c : cases) {
        const Json input = parse(c.in);
        // A copy taken before the read, so that a reader moving values out of its argument, or
        // adding defaults to it, is noticed.
        const Json before = input;
        AnnotationPtr mark = Annotation::fromJson(input);
        EXPECT_EQ(mark->toJson().dump(), c.out) << c.in;
        EXPECT_EQ(input, before) << "reading changed its input";
        // Written form reads back to itself.
        EXPECT_EQ(Annotation::fromJson(mark->toJson())->toJson().dump(), c.out);
    }
}

// Covers members that are held in the object but do not appear in the written JSON, such as source
// and measurements, which the round trip above cannot see.
TEST_F(Annotations, ReadFieldsAndPropertyLookup) {
    auto mark = Annotation::fromJson(parse(
        R"({"id":"m1","type":"AnnotationType.doubleArrow","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1},)"
        R"("expectedLength":null,"label":"L","source":"agent","paint":{"color":2164195328,"strokeWidth":2,"style":"fill"},)"
        R"("measurements":[{"id":"q1","label":"Area","value":12,"unit":"m2","adjustedValue":11.5,"method":"plan"},7]})"));
    auto line = std::dynamic_pointer_cast<LinearAnnotation>(mark);
    // Has to be a fatal assertion: the lines below dereference the cast result, which is null if
    // the reader built another class.
    ASSERT_TRUE(line);
    EXPECT_EQ(line->type, AnnotationType::doubleArrow);
    EXPECT_EQ(line->expectedLength, std::nullopt);
    EXPECT_EQ(line->source, "agent");
    // 2164195328 is 0x80FF0000. The low 24 bits are kept and the alpha byte is forced to FF,
    // giving 0xFFFF0000.
    EXPECT_EQ(line->paint, (AnnotationPaint{0xFFFF0000u, 2.0f, PaintingStyle::fill}));
    // The list holds an object and the number 7; the number is dropped without failing the read.
    ASSERT_EQ(line->measurements.size(), 1u);
    EXPECT_EQ(line->measurements[0].label, "Area");
    EXPECT_EQ(line->measurements[0].value, 12.0);
    EXPECT_EQ(line->measurements[0].adjustedValue, 11.5);
    EXPECT_EQ(line->measurements[0].method, "plan");
    // Marks keep the base map form: only "id" and the times answer.
    EXPECT_EQ((*mark)["id"], AnyValue("m1"));
    // The record does carry the label "L", yet the lookup answers null, so the bracket form cannot
    // be used to fetch it.
    EXPECT_TRUE((*mark)["label"].isNull());
}

// A type matches with its "AnnotationType." prefix in place. The bare word "arrow", the number 7
// and a missing type all read as a line, not as an error.
TEST_F(Annotations, TypeDispatch) {
    // Both parts leave the record's own closing brace off; each case puts id and type in front and
    // adds the "}" at the end.
    const char* linePart = R"("startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1},"paint":{"color":0,"strokeWidth":1})";
    const char* rectPart = R"("rectangle":{"left":0,"top":0,"right":1,"bottom":1},"paint":{"color":0,"strokeWidth":1})";
    struct Case {
        std::string json;
        AnnotationType expected;
    };
    const Case cases[] = {
        {std::string(R"({"id":"a","type":"AnnotationType.arrow",)") + linePart + "}", AnnotationType::arrow},
        {std::string(R"({"id":"a","type":"arrow",)") + linePart + "}", AnnotationType::line},
        {std::string(R"({"id":"a","type":7,)") + linePart + "}", AnnotationType::line},
        {std::string(R"({"id":"a",)") + linePart + "}", AnnotationType::line},
        {std::string(R"({"id":"r","type":"AnnotationType.rectangle",)") + rectPart + "}", AnnotationType::rectangle},
    };
    for (const Case& c : cases) {
        AnnotationPtr mark = Annotation::fromJson(parse(c.json.c_str()));
        EXPECT_EQ(mark->type, c.expected) << c.json;
    }
    // Index 4 is the rectangle entry, so a case inserted above it changes what this line tests.
    EXPECT_TRUE(std::dynamic_pointer_cast<RectangleAnnotation>(Annotation::fromJson(parse(cases[4].json.c_str()))));
    // An unmatched type falls back to a line, which then misses its points.
    EXPECT_THROW(Annotation::fromJson(parse((std::string(R"({"id":"r","type":"Rectangle",)") + rectPart + "}").c_str())),
                 TypeError);
    // The shape readers take their own type whatever the record says.
    auto rect = RectangleAnnotation::fromJson(
        parse((std::string(R"({"id":"r","type":"AnnotationType.oval",)") + rectPart + "}").c_str()));
    EXPECT_EQ(rect->type, AnnotationType::rectangle);
}

// A member of the wrong JSON kind gives TypeError, while text of the right kind that cannot be
// parsed gives FormatException. The two createdAt cases show the split: the number 5 is a
// TypeError, the string "yesterday" a FormatException.
TEST_F(Annotations, ReaderErrors) {
    const std::string paint = R"("paint":{"color":0,"strokeWidth":1})";
    const std::string line = R"("startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1})";
    // Supplies valid points and paint but no id, so an extra aimed at another member must bring a
    // valid id itself. Otherwise the record would fail for the missing id and the member under
    // test would go unchecked.
    auto withLine = [&](const std::string& extra) { return "{" + line + "," + paint + "," + extra + "}"; };
    struct Case {
        std::string json;
        bool format;  // FormatException rather than TypeError
    };
    // Records that name no type are read as lines, which is why most entries get by with two
    // points and a paint.
    const Case cases[] = {
        {"{" + line + "," + paint + "}", false},  // no id
        {withLine(R"("id":5)"), false},
        {R"({"id":"a",)" + line + "}", false},  // no paint
        {R"({"id":"a",)" + line + R"(,"paint":"red"})", false},
        {R"({"id":"a",)" + line + R"(,"paint":{"color":1.5,"strokeWidth":1}})", false},
        {R"({"id":"a",)" + line + R"(,"paint":{"color":0}})", false},
        {R"({"id":"a",)" + line + R"(,"paint":{"color":0,"strokeWidth":"2"}})", false},
        {R"({"id":"a","startPoint":{"x":"0","y":0},"endPoint":{"x":1,"y":1},)" + paint + "}", false},
        {R"({"id":"a","startPoint":{"x":0},"endPoint":{"x":1,"y":1},)" + paint + "}", false},
        {R"({"id":"a","startPoint":[0,0],"endPoint":{"x":1,"y":1},)" + paint + "}", false},
        {withLine(R"("id":"a","expectedLength":"5")"), false},
        {withLine(R"("id":"a","referenceSize":"big")"), false},
        {withLine(R"("id":"a","referenceSize":{"width":1})"), false},
        {withLine(R"("id":"a","metadata":[1])"), false},
        {withLine(R"("id":"a","label":5)"), false},
        {withLine(R"("id":"a","unit":true)"), false},
        {withLine(R"("id":"a","source":{})"), false},
        {withLine(R"("id":"a","measurements":{})"), false},
        {withLine(R"("id":"a","measurements":[{"label":"x"}])"), false},
        {withLine(R"("id":"a","createdAt":5)"), false},
        {withLine(R"("id":"a","createdAt":"yesterday")"), true},
        {R"({"id":"f","type":"AnnotationType.freeform","points":{"x":0,"y":0},)" + paint + "}", false},
        {R"({"id":"f","type":"AnnotationType.freeform","points":[3],)" + paint + "}", false},
        {R"({"id":"f","type":"AnnotationType.freeform","points":[],"isClosed":"yes",)" + paint + "}", false},
        {R"({"id":"o","type":"AnnotationType.oval","boundingRect":{"left":0,"top":0,"right":1},)" + paint + "}", false},
        {R"([1,2])", false},
    };
    for (const Case& c : cases) {
        // EXPECT_THROW needs its exception type at compile time, so the flag picks between two
        // macro calls.
        if (c.format) {
            EXPECT_THROW(Annotation::fromJson(parse(c.json.c_str())), FormatException) << c.json;
        } else {
            EXPECT_THROW(Annotation::fromJson(parse(c.json.c_str())), TypeError) << c.json;
        }
    }
}

// An id is enough for a measurement to read. A missing value cannot be told apart from a stored 0,
// as both give 0.0, whereas a missing adjustedValue stays unset.
TEST_F(Annotations, MarkMeasurementDefaultsAndUnkeptKeys) {
    MarkMeasurement m = MarkMeasurement::fromJson(parse(R"({"id":"q1"})"));
    EXPECT_EQ(m.label, "");
    EXPECT_EQ(m.unit, "");
    EXPECT_EQ(m.value, 0.0);
    EXPECT_EQ(m.adjustedValue, std::nullopt);
    EXPECT_EQ(m.method, std::nullopt);
    // Keys the record does not keep are still type-tested.
    EXPECT_NO_THROW(MarkMeasurement::fromJson(
        parse(R"({"id":"q1","pieces":2.5,"adjustmentReason":null,"annotationIds":[{"id":"m1"},3],"lineItems":null})")));
    // Each entry has one bad member. For lists the container is what counts: annotationIds holding
    // an object and a 3 passes above, but a plain string in its place fails. Null passes for
    // adjustmentReason and lineItems, but not for id.
    for (const char* bad : {R"({"id":"q1","pieces":"2"})", R"({"id":"q1","adjustmentReason":1})",
                            R"({"id":"q1","annotationIds":"m1"})", R"({"id":"q1","lineItems":{}})",
                            R"({"id":"q1","value":"12"})", R"({"id":null})"}) {
        EXPECT_THROW(MarkMeasurement::fromJson(parse(bad)), TypeError) << bad;
    }
    EXPECT_TRUE(MarkMeasurement::listFromJson(nullptr).empty());
    // Two of the four elements are objects and are kept; the number and the string are skipped. An
    // object where the list should be is an error, not a list of one.
    EXPECT_EQ(MarkMeasurement::listFromJson(parse(R"([1,{"id":"a"},"x",{"id":"b"}])")).size(), 2u);
    EXPECT_THROW(MarkMeasurement::listFromJson(parse(R"({"id":"a"})")), TypeError);
}

// Of the ten entries two come out: m7, whose shape is packed as text in its metadata, and m14,
// which is drawable as it stands. The rest lack something a shape needs and are left out without
// failing the list.
TEST_F(Annotations, StoredListsUnpackShapesAndSkipShapeless) {
    // Carries an id of its own, so that the result shows whether the packed or the outer id
    // survives.
    Json packed = parse(R"({"id":"inner","type":"AnnotationType.freeform","points":[{"x":0,"y":0},{"x":1,"y":0},)"
                    R"({"x":1,"y":1}],"isClosed":true,"paint":{"color":0,"strokeWidth":1},"metadata":{"layer":"L1"}})");
    Json list = Json::array();
    // Has the same points and paint as m14, which is kept; the type text "unshaped" is what gets
    // this one dropped.
    list.push_back(parse(R"({"id":"m1","type":"unshaped","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1},)"
                     R"("paint":{"color":0,"strokeWidth":1}})"));
    Json m7 = parse(R"({"id":"m7","source":"agent","measurements":[{"id":"q1","value":4}]})");
    // Dumping turns the object into a string holding JSON, and that string is what marks the
    // record as packed. Assigning the object itself would make it ordinary metadata.
    m7["metadata"] = packed.dump();
    list.push_back(m7);
    list.push_back(parse(R"({"id":"m8","metadata":"  \n "})"));
    list.push_back(parse(R"({"id":"m9","source":"tracer","metadata":"{not json"})"));
    list.push_back(parse(R"({"id":"m10","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1}})"));  // no paint
    list.push_back(5);
    // Valid JSON but not an object, so there is nothing to unpack and no warning either, in
    // contrast to the broken text of m9.
    list.push_back(parse(R"({"id":"m11","metadata":"[]"})"));
    list.push_back(parse(R"({"id":"m12","metadata":"{\"type\":\"AnnotationType.rectangle\",\"paint\":{}}"})"));
    // A null end point counts as a missing one: the mark is skipped before the line reader could
    // throw on it.
    list.push_back(parse(R"({"id":"m13","type":"AnnotationType.line","startPoint":{"x":0,"y":0},"endPoint":null,)"
                     R"("paint":{"color":0,"strokeWidth":1}})"));
    list.push_back(parse(R"({"id":"m14","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1},)"
                     R"("paint":{"color":0,"strokeWidth":1}})"));
    const Json before = list;

    std::vector<AnnotationPtr> marks = Annotation::listFromStoredJson(list);
    EXPECT_EQ(list, before);
    ASSERT_EQ(marks.size(), 2u);
    auto freeform = std::dynamic_pointer_cast<FreeformAnnotation>(marks[0]);
    ASSERT_TRUE(freeform);
    EXPECT_EQ(freeform->id, "m7");  // the outer id wins
    // The source and measurements come from the outer record, while isClosed and metadata below
    // come from the packed text, so the result merges both levels.
    EXPECT_EQ(freeform->source, "agent");
    ASSERT_EQ(freeform->measurements.size(), 1u);
    EXPECT_EQ(freeform->measurements[0].value, 4.0);
    EXPECT_TRUE(freeform->isClosed);
    EXPECT_EQ(freeform->metadata, parse(R"({"layer":"L1"})"));
    EXPECT_EQ(marks[1]->id, "m14");

    // Only the non-JSON text is worth a warning.
    int warnings = 0;
    for (const Json& record : logs_->bufferedRecords()) {
        const std::string message = record.value("message", "");
        // rfind with position 0 is a starts-with test. It passes over unrelated records in the
        // buffer, and in the check below it leaves the text after the prefix open while still
        // requiring the mark's id and source.
        if (message.rfind("Mark ", 0) == 0) {
            ++warnings;
            EXPECT_EQ(message.rfind("Mark m9 (tracer) metadata is not JSON: ", 0), 0u) << message;
        }
    }
    EXPECT_EQ(warnings, 1);

    EXPECT_TRUE(Annotation::listFromStoredJson(nullptr).empty());
    EXPECT_THROW(Annotation::listFromStoredJson(parse(R"({"id":"m1"})")), TypeError);
    // A mark that passed the shape check but fails to read fails the list.
    EXPECT_THROW(Annotation::listFromStoredJson(parse(R"([{"id":"m1","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1},)"
                                                  R"("paint":{"strokeWidth":1}}])")),
                 TypeError);
}

TEST_F(Annotations, PackedMarksWithoutShapeFailToRead) {
    // Written as try and catch because the message is compared as well as the type. FAIL returns
    // from the test without throwing, so the handler below does not swallow it.
    try {
        Annotation::fromJson(parse(R"({"id":"m3","metadata":"[]"})"));
        FAIL() << "read a shapeless mark";
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Mark m3 carries no shape to draw");
    }
    try {
        Annotation::fromJson(parse(R"({"metadata":"  "})"));
        FAIL() << "read a shapeless mark";
    } catch (const FormatException& e) {
        // With no id in the record, the message prints the word null in its place.
        EXPECT_STREQ(e.what(), "Mark null carries no shape to draw");
    }
    // The same record with an object for metadata goes straight to the shape reader.
    EXPECT_THROW(Annotation::fromJson(parse(R"({"id":"m3","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1}})")),
                 TypeError);
    // A drawable record whose own metadata is a packed text is read from that text in turn.
    Json inner = parse(R"({"type":"AnnotationType.oval","boundingRect":{"left":0,"top":0,"right":1,"bottom":1},)"
                   R"("paint":{"color":0,"strokeWidth":1}})");
    Json middle = parse(R"({"startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1},"paint":{"color":0,"strokeWidth":1}})");
    middle["metadata"] = inner.dump();
    Json outer = parse(R"({"id":"m4"})");
    outer["metadata"] = middle.dump();
    // Two levels are unpacked: the text in m4 gives a line, whose own metadata is again text and
    // gives the oval. The innermost shape is used, under the outermost id.
    AnnotationPtr oval = Annotation::fromJson(outer);
    EXPECT_EQ(oval->type, AnnotationType::oval);
    EXPECT_EQ(oval->id, "m4");
    // A packed text holding only another packed text has no paint to draw with.
    Json bare = parse(R"({"id":"m5"})");
    // The oval at the bottom is complete; the read fails because the level in between has nothing
    // but metadata.
    bare["metadata"] = Json{{"metadata", inner.dump()}}.dump();
    EXPECT_THROW(Annotation::fromJson(bare), FormatException);
}

TEST_F(Annotations, DeeplyNestedMetadataFailsInsteadOfOverflowingTheStack) {
    // Decoding is iterative, but copying the map into the mark would recurse once per level.
    const std::size_t depth = 200000;
    // Put together as text, so the test itself does not build or dump the nested value. The
    // closing "}}" ends the metadata and then the packed record.
    const std::string packed =
        R"({"type":"AnnotationType.line","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1},)"
        R"("paint":{"color":0,"strokeWidth":1},"metadata":{"deep":)" +
        std::string(depth, '[') + std::string(depth, ']') + "}}";
    Json record = Json::object();
    record["id"] = "m1";
    record["metadata"] = packed;
    EXPECT_THROW(Annotation::fromJson(record), FormatException);
    // Excessive depth is not treated like a missing shape: the whole list read throws, where
    // broken text such as that of m9 above merely drops its mark.
    EXPECT_THROW(Annotation::listFromStoredJson(Json::array({record})), FormatException);
    // Ordinary nesting still reads.
    record["metadata"] = Json::parse(packed.substr(0, packed.find("\"deep\":")) + R"("deep":[[[1]]]}})").dump();
    // The record now holds the same packed text, cut before its "deep" key and given three levels
    // of brackets, so depth is what separates this success from the failures above.
    EXPECT_EQ(Annotation::fromJson(record)->metadata.dump(), R"({"deep":[[[1]]]})");
}

// The numbers are picked to leave the range of a double: a rectangle from -1e308 to 1e308 has a
// width of 2e308, above the maximum of about 1.8e308. Empty point lists and a zero reference
// height are included too.
TEST_F(Annotations, HostileValuesNeverCrash) {
    // Each input either reads or fails with one of the readers' own errors, and
    // anything read can be written and described.
    const char* inputs[] = {
        R"({"id":"a","startPoint":{"x":1e300,"y":-1e300},"endPoint":{"x":-1e300,"y":1e300},)"
        R"("referenceSize":{"width":1e300,"height":1e300},"paint":{"color":18446744073709551615,"strokeWidth":1e300}})",
        R"({"id":"r","type":"AnnotationType.rectangle","rectangle":{"left":-1e308,"top":1e308,"right":1e308,)"
        R"("bottom":-1e308},"expectedWidth":1e308,"paint":{"color":-9223372036854775808,"strokeWidth":-1e300}})",
        R"({"id":"o","type":"AnnotationType.oval","boundingRect":{"left":-1e308,"top":0,"right":1e308,"bottom":1},)"
        R"("referenceSize":{"width":1e308,"height":0},"paint":{"color":0,"strokeWidth":0}})",
        R"({"id":"f","type":"AnnotationType.freeform","points":[],"isClosed":true,"paint":{"color":0,"strokeWidth":0}})",
        R"({"id":"f","type":"AnnotationType.freeform","points":[{"x":1e308,"y":1e308},{"x":-1e308,"y":0},)"
        R"({"x":0,"y":-1e308}],"isClosed":true,"referenceSize":{"width":1e308,"height":1e308},)"
        R"("paint":{"color":0,"strokeWidth":0}})",
        R"({"id":"p","metadata":"{\"type\":\"AnnotationType.line\",\"startPoint\":{\"x\":1e400}}"})",
        R"({"id":"p","metadata":"\"just text\""})",
        R"({"id":{"nested":[1,2]},"metadata":"null"})",
        R"({"id":"p","metadata":"[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]"})",
    };
    // Takes a callable so that the read itself runs inside the try block. The outputs are
    // discarded, since finishing is the whole requirement; an exception of another type escapes
    // and fails the test.
    auto exercise = [](const std::function<std::vector<AnnotationPtr>()>& read) {
        try {
            for (const AnnotationPtr& mark : read()) {
                (void)mark->toJson().dump();
                (void)mark->toAIAnalysisFormat().dump();
                (void)mark->getAIDescription();
                (void)mark->toAbsoluteCoordinates({1e308, 1e308});
            }
        } catch (const TypeError&) {
        } catch (const FormatException&) {
        }
    };
    for (const char* input : inputs) {
        // Both entry points get each input, because the list read filters marks before reading
        // them and so takes another path.
        exercise([&] { return std::vector<AnnotationPtr>{Annotation::fromJson(parse(input))}; });
        exercise([&] { return Annotation::listFromStoredJson(Json::array({parse(input)})); });
    }
    // A colour beyond 32 bits keeps its low 32 bits, made opaque.
    EXPECT_EQ(AnnotationPaint::fromJson(parse(R"({"color":4294967296,"strokeWidth":1})")).color, 0xFF000000u);
}

}  // namespace
