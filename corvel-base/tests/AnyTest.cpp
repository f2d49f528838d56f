/*
 * Checks Any as a value in memory: construction, conversion, sharing between copies, lookup,
 * editing, names, verification and equality. Values are made either in code or by Any::parse; the
 * parsed ones carry a source position, which later appears in the errors they raise. Copies share
 * one record until a change separates them, and several tests watch this through the addresses
 * that array and table return. Misuse by the programmer goes through the failure hook and is
 * caught as text, while wrong data raises a ParseError or an error derived from it.
 */
#include "CVB/Any.h"

#include "CVB/FileNotFound.h"

#include "TestSupport/FailureHook.h"
#include "TestSupport/ScratchFolder.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using CVB::Any;
using CVB::ParseError;
using testsupport::thrown;
using testsupport::thrownText;

namespace {

// The message of the ParseError (or derived error) f raises; "(nothing thrown)" otherwise.
template <class F>
std::string parseErrorOf(F&& f) {
    try {
        f();
    } catch (const ParseError& e) {
        return e.message;
    }
    // Returned as ordinary text, so a missing error shows up as a failed comparison with the
    // expected message. Exceptions of another kind pass through and fail the test.
    return "(nothing thrown)";
}

// A type that expresses itself as an Any, as the math types do.
struct Pair {
    float a = 0;
    float b = 0;
    // Any's constructor and its assignment both accept a Pair by way of this method; the result is
    // an array named Pair with two elements.
    Any toAny() const {
        Any any(Any::ARRAY, "Pair");
        any.append(a, b);
        return any;
    }
};

}  // namespace

// Construction and conversions

TEST(AnyModel, ScalarConstructors) {
    struct Case {
        const char* name;
        Any value;
        Any::Type type;
        double number;
    };
    // The long row holds 2 to the power 40, which is 1099511627776: too large for an int, yet
    // exact in a double.
    const Case cases[] = {
        {"default", Any(), Any::NIL, 0},
        {"double", Any(2.5), Any::NUMBER, 2.5},
        {"float", Any(0.25f), Any::NUMBER, 0.25},
        {"int", Any(-7), Any::NUMBER, -7},
        {"long", Any(1L << 40), Any::NUMBER, 1099511627776.0},
        {"short", Any(static_cast<short>(12)), Any::NUMBER, 12},
        {"char gives its code", Any('A'), Any::NUMBER, 65},
        {"null character pointer", Any(static_cast<const char*>(nullptr)), Any::NIL, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.type(), c.type) << c.name;
        // number() raises on a NIL value, so it is called for the numeric rows alone.
        if (c.type == Any::NUMBER) {
            EXPECT_EQ(c.value.number(), c.number) << c.name;
        }
    }
    EXPECT_TRUE(Any(true).boolean());
    EXPECT_EQ(Any("text").string(), "text");
    // The explicit length 3 keeps the NUL in the middle; built from the bare literal, the string
    // would end after the a.
    EXPECT_EQ(Any(std::string("a\0b", 3)).string(), std::string("a\0b", 3));
    EXPECT_TRUE(Any().isNil());
}

TEST(AnyModel, ContainersFromTypesAndArrays) {
    const Pair p{1, 2};
    const Any fromType(p);
    EXPECT_EQ(fromType.name(), "Pair");
    EXPECT_EQ(fromType.size(), 2);

    CVB::Array<float> floats;
    floats.append(1.5f);
    floats.append(-2.0f);
    const Any fromArray(floats, "Floats");
    EXPECT_EQ(fromArray.type(), Any::ARRAY);
    EXPECT_EQ(fromArray.name(), "Floats");
    ASSERT_EQ(fromArray.size(), 2);
    EXPECT_EQ(fromArray[1].number(), -2.0);

    Any assigned;
    // Assigning a Pair replaces the nil and must give the same value as constructing from it.
    assigned = p;
    EXPECT_EQ(assigned, fromType);
}

TEST(AnyModel, ContainerBracketsAndSeparators) {
    struct Case {
        Any value;
        const char* written;
    };
    // Brackets left empty are chosen from the type. A name also removes the space after the
    // opening bracket of an empty array, so the unnamed form is ( ) and the named one V{}. Each
    // form ends in one space.
    const Case cases[] = {
        {Any(Any::ARRAY), "( ) "},
        {Any(Any::TABLE), "{ \n} "},
        {Any(Any::UNDECIDED_EMPTY), "{ } "},
        {Any(Any::TABLE, "", "[]"), "[ \n] "},
        {Any(Any::ARRAY, "V", "{}"), "V{} "},
        {Any(Any::UNDECIDED_EMPTY, "Name"), "Name{} "},
        {Any(Any::UNDECIDED_EMPTY, "", "()"), "( ) "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.unparse(), c.written);
    }
    // The empty bracket string asks for the default pair, so only the separator differs from a
    // plain array.
    Any a(Any::ARRAY, "", "", ';');
    a.append(1, 2);
    EXPECT_EQ(a.unparse(), "( 1; 2 ) ");
}

TEST(AnyModel, ProgrammingErrorsAreReportedAndNotCarriedOn) {
    // Has to exist before the first misuse below, since the reports are counted and read back by
    // index in the order they occur.
    testsupport::FailureRecorder recorder;
    EXPECT_EQ(thrownText([] { Any(Any::TABLE, "", "<>"); }), "illegal brackets: <>");
    EXPECT_EQ(thrownText([] { Any(Any::ARRAY, "", "", ':'); }), "illegal separator: :");
    EXPECT_EQ(thrownText([] { (void)Any(Any::NUMBER); }), "Can only create ARRAY or TABLE from Type enum.");
    EXPECT_EQ(thrownText([] {
                  Any a;
                  a = Any::STRING;
              }),
              "Can only assign NIL, TABLE, or ARRAY Type enum.");
    Any array(Any::ARRAY);
    array.append(1);
    EXPECT_EQ(thrownText([&] { array.resize(-1); }), "Cannot resize less than 0.");
    // The refused resize happens before the array is altered, so its one element is still there.
    EXPECT_EQ(array.size(), 1);
    // Unlike the calls above, this one reports the failure and still returns, with an empty
    // string.
    EXPECT_EQ(Any::toString(Any::UNDECIDED_EMPTY), "");

    const auto reports = recorder.reports();
    // Five failures that threw and one from toString make six; index 4 is the resize and index 5
    // is toString.
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports[0].message, "illegal brackets: <>");
    EXPECT_EQ(reports[0].file, "CVB/source/Any");
    EXPECT_EQ(reports[4].message, "Cannot resize less than 0.");
    EXPECT_EQ(reports[5].message, "Illegal Any::Type");
}

TEST(AnyModel, IntegerConversionsRoundSaturateAndMapNaNToZero) {
    struct Case {
        double value;
        int asInt;
        unsigned asUnsigned;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The two conversions treat ties differently: to int, 2.5 goes to the even 2 and 3.5 to 4,
    // while to unsigned 2.5 goes up to 3. Values outside the range stop at its nearest end, so
    // 1e300 gives the maximum and -2.5 gives an unsigned 0. NaN has no nearest end and gives 0.
    const Case cases[] = {
        {2.6, 3, 3},
        {2.5, 2, 3},
        {3.5, 4, 4},
        {-2.5, -2, 0},
        {-0.4, 0, 0},
        {std::nan(""), 0, 0},
        {1e300, INT32_MAX, UINT32_MAX},
        {-1e300, INT32_MIN, 0},
        {inf, INT32_MAX, UINT32_MAX},
        {-inf, INT32_MIN, 0},
        {2147483647.0, INT32_MAX, 2147483647u},
        {4294967295.4, INT32_MAX, UINT32_MAX},
    };
    for (const Case& c : cases) {
        const Any a(c.value);
        EXPECT_EQ(static_cast<int>(a), c.asInt) << c.value;
        EXPECT_EQ(static_cast<unsigned int>(a), c.asUnsigned) << c.value;
    }
    EXPECT_EQ(static_cast<float>(Any(0.1)), 0.1f);
}

TEST(AnyModel, AccessorsOfTheWrongTypeRaiseAtTheValuesSource) {
    EXPECT_EQ(parseErrorOf([] { Any("x").number(); }), "Parse error: Must have type NUMBER");
    EXPECT_EQ(parseErrorOf([] { Any(1).string(); }), "Parse error: Must have type STRING");
    EXPECT_EQ(parseErrorOf([] { Any(1).boolean(); }), "Parse error: Must have type BOOLEAN");
    EXPECT_EQ(parseErrorOf([] { Any(1).size(); }), "Parse error: Must have type ARRAY or TABLE");
    EXPECT_EQ(parseErrorOf([] { Any(Any::TABLE).array(); }), "Parse error: Must have type ARRAY");

    const Any parsed = Any::parse("Foo {\n  a = \"s\"; }");
    const auto error = thrown<ParseError>([&] { parsed["a"].number(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, 2);
    // Character 7 of the second line is the opening quote of the value: two spaces, the key at 3,
    // the equals sign at 5.
    EXPECT_EQ(error->character, 7);
    EXPECT_EQ(error->offset, -1);
    EXPECT_EQ(error->file, parsed.source().filename);
    EXPECT_EQ(error->message, "Parse error: Must have type NUMBER");
}

// Sharing

TEST(AnyModel, CopiesShareUntilOneChanges) {
    Any a(Any::ARRAY);
    a.append(1, 2);
    Any b = a;
    // Equal addresses prove that both values look at the same stored array; equal contents alone
    // would not show sharing.
    EXPECT_EQ(&a.array(), &b.array());
    b.append(3);
    EXPECT_NE(&a.array(), &b.array());
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(b.size(), 3);

    // Names and comments are contents too.
    Any c = a;
    c.setName("C");
    c.setComment("note");
    EXPECT_EQ(a.name(), "");
    EXPECT_EQ(a.comment(), "");
    EXPECT_EQ(c.name(), "C");

    // A record held once is changed in place: element references stay valid.
    Any& first = a[0];
    a[1] = 20;
    // The reference was taken before a[1] was written. Had that write copied the record, this
    // assignment would go to the old one and a[0] would still be 1.
    first = 10;
    EXPECT_EQ(a[0].number(), 10);
    EXPECT_EQ(a[1].number(), 20);
}

TEST(AnyModel, StringsAndTablesCopyOnWrite) {
    Any t(Any::TABLE);
    t.set("k", "v");
    const Any u = t;
    EXPECT_EQ(&t.table(), &u.table());
    // A writable lookup must separate t from u before it hands out the entry, or the change would
    // also appear in u.
    t["k"] = "w";
    EXPECT_EQ(u["k"].string(), "v");
    EXPECT_EQ(t["k"].string(), "w");
    t.remove("k");
    EXPECT_EQ(t.size(), 0);
    EXPECT_EQ(u.size(), 1);
}

TEST(AnyModel, AssignmentFromAValueItOwns) {
    Any a = Any::parse("((1, (2, 3)), 4)");
    // The right-hand side lives inside the value being replaced. Its contents must be held before
    // the old array is released, otherwise the source would vanish halfway through the assignment.
    a = a[0];
    EXPECT_EQ(a, Any::parse("(1, (2, 3))"));
    a = a[1];
    EXPECT_EQ(a, Any::parse("(2, 3)"));

    Any t = Any::parse("{ inner = { x = \"deep\" } }");
    // The same hazard for tables, taken two levels down: first to the inner table, then to the
    // string within it.
    t = t["inner"];
    t = t["x"];
    EXPECT_EQ(t.string(), "deep");

    Any self = Any::parse("(1, 2)");
    self = static_cast<const Any&>(self);
    EXPECT_EQ(self.size(), 2);
}

TEST(AnyModel, SharedValuesReadFromManyThreads) {
    const Any shared = Any::parse("Scene { list = (1, 2, 3); name = \"x\"; sub = { a = [true, nil] } }");
    const std::string expected = shared.unparse();
    // Worker threads just count differences; the comparison with zero is made after they have been
    // joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // Four threads of 200 rounds make 800 copies of one shared record. The lookups on copy are
        // the writable kind, so separating from the shared record is exercised at the same time as
        // reading it.
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                Any copy = shared;
                Any inner = copy["sub"];
                if (copy["list"][2].number() != 3 || !inner["a"][0].boolean() || copy.unparse() != expected) {
                    ++mismatches;
                }
                // A private change of a copy leaves the shared value alone.
                copy["name"] = round;
            }
        });
    }
    for (std::thread& t : threads) {
        // Needed before the locals captured by reference go out of scope; destroying a std::thread
        // that is still joinable also ends the process.
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(shared.unparse(), expected);
}

// Placeholders and lookups

TEST(AnyModel, WritableLookupOfAMissingKeyLeavesAPlaceholder) {
    Any t = Any::parse("\n  { a = 1 }");
    Any& entry = t["missing"];
    EXPECT_FALSE(t.containsKey("missing"));
    // The placeholder counts towards size although containsKey denies it, so size is 2 with one
    // real entry.
    EXPECT_EQ(t.size(), 2);
    const auto error = thrown<Any::KeyNotFound>([&] { static_cast<void>(static_cast<float>(entry)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Key \"missing\" not found in operator[] lookup.");
    EXPECT_EQ(error->key, "missing");
    // The placeholder was never in the text, so the error carries the table's position: its brace
    // is the third character of the second line.
    EXPECT_EQ(error->line, 2);
    EXPECT_EQ(error->character, 3);
    // Copying the placeholder by itself counts as reading it and raises, whereas copying the whole
    // table below does not.
    EXPECT_TRUE(thrown<Any::KeyNotFound>([&] { Any copy = t["missing"]; }));
    EXPECT_EQ(t._get("missing", Any(7)).number(), 7);

    // A copy of the table may change without reading the placeholder.
    Any other = t;
    // The write makes other copy its entries, placeholder included, and that must succeed without
    // raising.
    other.set("b", 2);
    EXPECT_FALSE(other.containsKey("missing"));

    // Assignment is what turns the placeholder into a real entry; from here _get returns 3 and no
    // longer the default.
    t["missing"] = 3;
    EXPECT_TRUE(t.containsKey("missing"));
    EXPECT_EQ(t["missing"].number(), 3);
    EXPECT_EQ(t._get("missing", Any(7)).number(), 3);
}

TEST(AnyModel, ReadOnlyLookupsAndIndexErrors) {
    const Any t = Any::parse("{ a = 1 }");
    // On a const table nothing can be inserted, so the lookup raises at once. The message omits
    // the key, which is found in the error's key field.
    const auto missing = thrown<Any::KeyNotFound>([&] { t["b"]; });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "Key not found in operator[] lookup.");
    EXPECT_EQ(missing->key, "b");

    Any a = Any::parse("(1, 2)");
    // as_const selects the read-only lookup. With two elements the last valid index is 1, so 2 is
    // the first one outside.
    const auto outside = thrown<Any::IndexOutOfBounds>([&] { std::as_const(a)[2]; });
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->message, "Index out of bounds: index = 2, array size = 2");
    EXPECT_EQ(outside->index, 2);
    EXPECT_EQ(outside->size, 2);
    EXPECT_TRUE(thrown<Any::IndexOutOfBounds>([&] { a[-1]; }));
    EXPECT_TRUE(thrown<Any::IndexOutOfBounds>([&] { a.remove(2); }));

    // Made in code, a value has no source: the error says so with -1 positions.
    const auto unplaced = thrown<Any::IndexOutOfBounds>([] { (void)Any(Any::ARRAY)[0]; });
    ASSERT_TRUE(unplaced);
    EXPECT_EQ(unplaced->file, "");
    EXPECT_EQ(unplaced->line, -1);
    EXPECT_EQ(unplaced->character, -1);
}

TEST(AnyModel, ArrayEditing) {
    Any a(Any::ARRAY);
    a.append(1, "two", true, Any());
    EXPECT_EQ(a.size(), 4);
    // next() adds an element and returns it for writing, which makes five; removing index 1 then
    // takes out "two".
    a.next() = 5;
    a.remove(1);
    EXPECT_EQ(a, Any::parse("(1, true, nil, 5)"));
    a.resize(6);
    EXPECT_TRUE(a[5].isNil());
    a.resize(1);
    EXPECT_EQ(a, Any::parse("(1)"));
    a.clear();
    EXPECT_EQ(a.size(), 0);
    // Clearing keeps the type: the value stays an ARRAY and does not go back to being undecided.
    EXPECT_EQ(a.type(), Any::ARRAY);
}

TEST(AnyModel, UndecidedEmptyIsBothUntilFilled) {
    Any u = Any::parse("[ ]");
    EXPECT_EQ(u.type(), Any::UNDECIDED_EMPTY);
    u.verifyType(Any::ARRAY);
    u.verifyType(Any::TABLE);
    EXPECT_EQ(u.size(), 0);
    EXPECT_EQ(u.array().size(), 0u);
    EXPECT_EQ(u.table().size(), 0u);
    // Each experiment works on its own copy, so that u can be checked afterwards to be still
    // undecided.
    Any asArray = u;
    asArray.append(1);
    EXPECT_EQ(asArray.type(), Any::ARRAY);
    EXPECT_EQ(asArray.size(), 1);
    Any asTable = u;
    asTable.set("k", 1);
    EXPECT_EQ(asTable.type(), Any::TABLE);
    EXPECT_EQ(u.type(), Any::UNDECIDED_EMPTY);
    Any resized = u;
    // Growing by resize settles the type as ARRAY, just as append does; set settles it as TABLE.
    resized.resize(2);
    EXPECT_EQ(resized.type(), Any::ARRAY);
    EXPECT_EQ(resized.size(), 2);
}

// Names, comments, sources

TEST(AnyModel, NamesCommentsAndSources) {
    Any n(3);
    EXPECT_EQ(n.name(), "");
    n.setName("Three");
    n.setComment("odd");
    EXPECT_EQ(n.name(), "Three");
    EXPECT_EQ(n.comment(), "odd");
    EXPECT_EQ(n.number(), 3);
    EXPECT_EQ(n.source().filename, "");

    const Any v = Any::parse("Vector3(1, 2, 3)");
    EXPECT_TRUE(v.nameEquals("VECTOR3"));
    EXPECT_TRUE(v.nameBeginsWith("vec"));
    // The prefix is one character longer than the name, so the comparison must fail instead of
    // running past the end.
    EXPECT_FALSE(v.nameBeginsWith("Vector33"));
    EXPECT_EQ(v.source().line, 1);
    // The position is that of the opening bracket, after the seven letters of the name. The third
    // element, the digit 3, is character 15.
    EXPECT_EQ(v.source().character, 8);
    EXPECT_EQ(v[2].source().character, 15);
    // Text input is named by its beginning: the first ten characters, then dots, within quotes.
    EXPECT_EQ(v.source().filename, "\"Vector3(1,...\"");
}

TEST(AnyModel, VerifyMessages) {
    const Any unnamed = Any::parse("(1, 2)");
    const Any vector3 = Any::parse("Vector3(1, 2)");
    const Any lower = Any::parse("vector3(1, 2)");
    struct Case {
        std::string got;
        const char* expected;
    };
    // An unnamed value leaves out the part about contents. The verify calls on names respect case,
    // so vector3 fails against Vector3, although nameEquals ignores case. With several prefixes
    // the wording is that of verifyName, and from the fifth on each is added with its own "or".
    const Case cases[] = {
        {parseErrorOf([&] { unnamed.verifySize(3); }), "Parse error: Size must be 3"},
        {parseErrorOf([&] { vector3.verifySize(3); }), "Parse error while reading the contents of Vector3: Size must be 3"},
        {parseErrorOf([&] { unnamed.verifySize(3, 4); }), "Parse error: Size must be between 3 and 4"},
        {parseErrorOf([&] { unnamed.verify(false); }), "Parse error"},
        {parseErrorOf([&] { vector3.verify(false, "Expected Color3 constructor"); }),
         "Parse error while reading the contents of Vector3: Expected Color3 constructor"},
        {parseErrorOf([&] { vector3.verifyType(Any::TABLE); }),
         "Parse error while reading the contents of Vector3: Must have type TABLE"},
        {parseErrorOf([&] { unnamed.verifyType(Any::NUMBER, Any::STRING); }),
         "Parse error: Must have type NUMBER or STRING"},
        {parseErrorOf([&] { lower.verifyName("Vector3"); }),
         "Parse error while reading the contents of vector3: Name must be Vector3"},
        {parseErrorOf([&] { lower.verifyName("A", "B"); }),
         "Parse error while reading the contents of vector3: Name must be A or B"},
        {parseErrorOf([&] { lower.verifyName("A", "B", "C"); }),
         "Parse error while reading the contents of vector3: Name must be A, B, or C"},
        {parseErrorOf([&] { lower.verifyName("A", "B", "C", "D"); }),
         "Parse error while reading the contents of vector3: Name must be A, B, C, or D"},
        {parseErrorOf([&] { lower.verifyNameBeginsWith("Vec"); }),
         "Parse error while reading the contents of vector3: Name must begin with Vec"},
        {parseErrorOf([&] { lower.verifyNameBeginsWith("A", "B", "C", "D", "E", "F", "G"); }),
         "Parse error while reading the contents of vector3: Name must be A, B, C, or D, or E, or F, or G"},
        {parseErrorOf([&] { lower.verifyNameBeginsWith("A", "B", "C", "D", "E"); }),
         "Parse error while reading the contents of vector3: Name must be A, B, C, or D, or E"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
    // These checks hold, so they must return quietly; an exception escaping here fails the test.
    // One matching alternative is enough, and the upper size bound is inclusive.
    vector3.verifyName("X", "Vector3");
    vector3.verifyNameBeginsWith("Color3", "Vector");
    vector3.verifySize(2);
    vector3.verifySize(1, 2);
    lower.verifyNameBeginsWith("vec");
}

TEST(AnyModel, Equality) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Brackets, separators, comments and the order of table entries do not affect equality, while
    // names, types and contents do.
    const Case cases[] = {
        {"nil", "None", true},
        {"()", "[]", true},
        {"1", "1.0", true},
        {"nan", "nan", false},
        {"\"a\"", "a", true},
        {"(1, 2)", "[1; 2]", true},
        {"(1, 2)", "(1, 2, 3)", false},
        {"A(1)", "B(1)", false},
        {"{ a = 1; b = 2 }", "{ b : 2, a : 1 }", true},
        {"{ a = 1 }", "{ a = 2 }", false},
        {"{ a = 1 }", "{ b = 1 }", false},
        {"// c\n1", "1", true},
        {"true", "1", false},
        {"()", "(1)", false},
        {"( (nan) )", "( (nan) )", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Any::parse(c.a) == Any::parse(c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(Any::parse(c.a) != Any::parse(c.b), !c.equal) << c.a << " vs " << c.b;
    }
    const Any withNaN = Any::parse("(nan)");
    // Both sides are one object here, so comparing records by address as a shortcut would wrongly
    // give true.
    EXPECT_FALSE(withNaN == withNaN);
}

TEST(AnyModel, TypeNames) {
    // UNDECIDED_EMPTY is absent because toString reports it as a failure, as checked above.
    const std::pair<Any::Type, const char*> names[] = {{Any::NIL, "NIL"},       {Any::BOOLEAN, "BOOLEAN"},
                                                       {Any::NUMBER, "NUMBER"}, {Any::STRING, "STRING"},
                                                       {Any::ARRAY, "ARRAY"},   {Any::TABLE, "TABLE"}};
    for (const auto& [type, name] : names) {
        EXPECT_EQ(Any::toString(type), name);
    }
}

TEST(AnyModel, ResolveStringAsFilename) {
    // A name in angle brackets is returned as it stands.
    EXPECT_EQ(Any("<builtin>").resolveStringAsFilename(), "<builtin>");

    testsupport::ScratchFolder folder("cvb-any-resolve");
    testsupport::writeFile(folder.path() / "texture.png", "x");
    testsupport::writeFile(folder.path() / "scene.any", "{ image = \"texture.png\"; other = \"absent-file.png\" }");
    const Any scene = Any::fromFile(folder.at("scene.any"));
    // The relative name is resolved beside the file the value was read from, which is why the
    // scene must come from fromFile.
    EXPECT_EQ(scene["image"].resolveStringAsFilename(), folder.at("texture.png"));
    // With false a file that cannot be found gives back the name as written; with true it raises.
    EXPECT_EQ(scene["other"].resolveStringAsFilename(false), "absent-file.png");
    EXPECT_TRUE(thrown<CVB::FileNotFound>([&] { scene["other"].resolveStringAsFilename(true); }));
}
