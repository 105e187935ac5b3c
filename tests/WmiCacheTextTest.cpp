// The L3 cache text from Win32_CacheMemory: the DeviceID test, the size rules,
// the last usable instance, the two caches and the bounded connection.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/FakeOs.h"
#include "support/TestModel.h"

using testing_support::BaseModel;

namespace {

// The connection log below shows the query connecting to this same namespace; instances registered
// under another one would not be what these tests ask for.
constexpr wchar_t kNs[] = L"root\\cimv2";
constexpr wchar_t kClass[] = L"Win32_CacheMemory";

struct Cache {
    std::wstring deviceId;
    // Three situations are told apart: no value here leaves the property off the instance, a null
    // variant is a property that exists without a value, and any other variant is a size to be
    // judged by its type.
    std::optional<platform::Variant> size; // absent: the property cannot be read
};

class WmiCacheTextTest : public ::testing::Test {
protected:
    // The order of the list is the order of registration, and it matters: the DeviceID and the
    // size are both taken from the last instance that yields one.
    void AddCaches(const std::vector<Cache>& caches) {
        os.AddWmiClass(kNs, kClass);
        for (const Cache& c : caches) {
            fake::WmiInstance instance;
            instance.properties[L"DeviceID"] = fake::BstrVariant(c.deviceId);
            if (c.size) {
                instance.properties[L"MaxCacheSize"] = *c.size;
            }
            os.AddWmiInstance(kNs, kClass, std::move(instance));
        }
    }

    // Declared before the model so that it is built first and destroyed last; the model gets no
    // reference to it through its constructor.
    fake::FakeOs os;
    BaseModel model;
};

// A signed 32-bit variant, which is why negative sizes can be scripted. Despite the name, a value
// of 16777216 or more is read as bytes.
platform::Variant Kb(int32_t size) {
    return fake::I4Variant(size);
}

struct TextCase {
    const char* name;
    std::vector<Cache> caches;
    std::wstring expected;
    // False where the DeviceID already rules the text out, so that the size query must not run at
    // all.
    bool sizeAsked = true;
};

// Below 16777216 a size counts as KB and is divided by 1024: 16777215 gives 16383. From there on
// it counts as bytes and is divided by 1048576: 16777216 gives 16 and 0x7FFFFFFF gives 2047. The
// comparison is signed, so INT32_MIN falls on the KB side and prints 2^31 / 1024 = 2097152. The
// DeviceID and the size come from separate queries, so "Cache Memory 2" may open the way while the
// size is that of an earlier instance.
std::vector<TextCase> TextCases() {
    return {
        {"32768 KB",
         {{L"Cache Memory 0", Kb(512)},
          {L"Cache Memory 1", Kb(4096)},
          {L"Cache Memory 2", Kb(32768)}},
         L"32 MBytes"},
        {"1536 KB truncates", {{L"Cache Memory 2", Kb(1536)}}, L"1 MBytes"},
        {"512 KB truncates to 0", {{L"Cache Memory 2", Kb(512)}}, L"0 MBytes"},
        {"16777216 is taken as bytes", {{L"Cache Memory 2", Kb(16777216)}}, L"16 MBytes"},
        {"just below the byte threshold", {{L"Cache Memory 2", Kb(16777215)}}, L"16383 MBytes"},
        {"negative sizes print their magnitude", {{L"Cache Memory 2", Kb(-2048)}}, L"2 MBytes"},
        {"negative sizes truncate toward zero", {{L"Cache Memory 2", Kb(-1536)}}, L"1 MBytes"},
        {"the largest size", {{L"Cache Memory 2", Kb(0x7FFFFFFF)}}, L"2047 MBytes"},
        {"the smallest size", {{L"Cache Memory 2", Kb(INT32_MIN)}}, L"2097152 MBytes"},
        {"last DeviceID without 2 or 3",
         {{L"Cache Memory 2", Kb(32768)}, {L"Cache Memory 1", Kb(32768)}},
         L"",
         false},
        {"digit 2 inside a longer number", {{L"Cache Memory 12", Kb(8192)}}, L"8 MBytes"},
        {"digit 3 alone", {{L"Cache Memory 3", Kb(8192)}}, L"8 MBytes"},
        {"VT_NULL keeps an earlier instance's size",
         {{L"Cache Memory 0", Kb(8192)}, {L"Cache Memory 2", fake::NullVariant()}},
         L"8 MBytes"},
        {"an unreadable size keeps an earlier instance's size",
         {{L"Cache Memory 0", Kb(4096)}, {L"Cache Memory 2", std::nullopt}},
         L"4 MBytes"},
        {"instances without a size do not end the enumeration",
         {{L"Cache Memory 0", Kb(2048)},
          {L"Cache Memory 1", std::nullopt},
          {L"Cache Memory 1", fake::NullVariant()},
          {L"Cache Memory 2", Kb(8192)}},
         L"8 MBytes"},
        {"no instance with a size",
         {{L"Cache Memory 0", fake::NullVariant()}, {L"Cache Memory 2", std::nullopt}},
         L"Unknown!"},
        {"other variant types are skipped",
         {{L"Cache Memory 0", Kb(2048)}, {L"Cache Memory 2", fake::UI1Variant(99)}},
         L"2 MBytes"},
        {"a string size is taken as it is",
         {{L"Cache Memory 2", fake::BstrVariant(L"12 MB")}},
         L"12 MB"},
        {"a string size ends at its first NUL",
         {{L"Cache Memory 2", fake::BstrVariant(std::wstring(L"ab\0cd", 5))}},
         L"ab"},
        {"a later string wins over an earlier number",
         {{L"Cache Memory 0", Kb(2048)}, {L"Cache Memory 2", fake::BstrVariant(L"big")}},
         L"big"},
    };
}

TEST_F(WmiCacheTextTest, TextFromTheLastUsableInstance) {
    for (const TextCase& c : TextCases()) {
        SCOPED_TRACE(c.name);
        // Every case needs its own fake and its own model, because a model keeps its DeviceID and
        // text once it has them. The checks on local's calls further down rely on the model
        // reaching this fake and not the fixture's.
        fake::FakeOs local;
        // Here the thread already has COM when the query starts, unlike in the tests that use the
        // fixture's fake, where the query brings COM itself.
        local.CoInitialize();
        local.AddWmiClass(kNs, kClass);
        for (const Cache& cache : c.caches) {
            // Repeats the work of AddCaches on the local fake, since AddCaches registers with the
            // fixture's one.
            fake::WmiInstance instance;
            instance.properties[L"DeviceID"] = fake::BstrVariant(cache.deviceId);
            if (cache.size) {
                instance.properties[L"MaxCacheSize"] = *cache.size;
            }
            local.AddWmiInstance(kNs, kClass, std::move(instance));
        }
        BaseModel m;
        EXPECT_EQ(m.GetL3CacheText(), c.expected);
        EXPECT_EQ(m.m_l3CacheText, c.expected);
        // The field keeps the raw DeviceID of the last instance, also where that ID leads to an
        // empty text.
        EXPECT_EQ(m.m_cacheDeviceId, c.caches.back().deviceId);
        // One enumeration fetches DeviceID and a second one MaxCacheSize; the second is skipped
        // when the ID holds neither 2 nor 3.
        EXPECT_EQ(local.CallsStartingWith("CreateInstanceEnum").size(), c.sizeAsked ? 2u : 1u);
        EXPECT_EQ(local.LiveWmiObjects(), 0);
    }
}

TEST_F(WmiCacheTextTest, OneQueryWaitsConnectsAndReleasesEverything) {
    AddCaches({{L"Cache Memory 0", Kb(256)}, {L"Cache Memory 1", Kb(1024)}});
    // Drops whatever the setup logged, so the list below starts with the query's own first call.
    os.ClearCalls();
    EXPECT_EQ(model.QueryWmiProperty(kClass, L"MaxCacheSize"), L"1 MBytes");
    // COM for the query alone, on this thread; a semi-synchronous
    // forward-only enumeration whose every Next waits 5 s at most.
    const std::vector<std::string> expected = {
        "CoInitialize",
        "CreateWmiLocator",
        "Sleep(100)",
        "ConnectServer(root\\cimv2)",
        "SetProxyBlanket(10,0,3,3,0)",
        "CreateInstanceEnum(Win32_CacheMemory,48)",
        "Next(5000)",
        "Get(MaxCacheSize)",
        "Release(ClassObject)",
        "Next(5000)",
        "Get(MaxCacheSize)",
        "Release(ClassObject)",
        "Next(5000)",
        "Release(Enumerator)",
        "Release(Services)",
        "Release(Locator)",
        "CoUninitialize",
    };
    // Two instances take three Next calls, the last of which reports the end. The interfaces are
    // released in the reverse order of their creation, and CoUninitialize has to come after all of
    // them because COM pointers must not outlive COM on the thread.
    EXPECT_EQ(os.Calls(), expected);
    // The single wait before the connection attempt; time in the fake is virtual, so the test
    // itself does not sleep.
    EXPECT_EQ(os.VirtualTimeMs(), 100u);
    // The query uses no field of the object.
    EXPECT_EQ(model.m_l3CacheText, L"");
    EXPECT_EQ(model.m_cacheDeviceId, L"");
}

TEST_F(WmiCacheTextTest, ASecondCallAsksWmiNothing) {
    AddCaches({{L"Cache Memory 2", Kb(32768)}});
    EXPECT_EQ(model.GetL3CacheText(), L"32 MBytes");
    const size_t calls = os.Calls().size();
    EXPECT_EQ(model.GetL3CacheText(), L"32 MBytes");
    // Comparing the whole log, not just the enumerations, also catches a second call that merely
    // starts COM or connects.
    EXPECT_EQ(os.Calls().size(), calls);
}

// The text is empty here too, yet nothing is repeated: the cached DeviceID is tested first and
// ends the call. The next test shows the other outcome, where the ID passes and the empty text
// triggers a new query.
TEST_F(WmiCacheTextTest, ADeviceIdWithout2Or3IsNeverAskedAgain) {
    AddCaches({{L"Cache Memory 1", Kb(32768)}});
    EXPECT_EQ(model.GetL3CacheText(), L"");
    const size_t calls = os.Calls().size();
    EXPECT_EQ(model.GetL3CacheText(), L"");
    EXPECT_EQ(os.Calls().size(), calls);
}

TEST_F(WmiCacheTextTest, AnEmptyCachedTextCountsAsNotAsked) {
    // A null string as the size caches the empty text, so the next call asks
    // for it again.
    AddCaches({{L"Cache Memory 2", fake::NullBstrVariant()}});
    EXPECT_EQ(model.GetL3CacheText(), L"");
    // One enumeration for the DeviceID and one for the size.
    EXPECT_EQ(os.CallsStartingWith("CreateInstanceEnum").size(), 2u);
    EXPECT_EQ(model.GetL3CacheText(), L"");
    // Just one more, for the size: the DeviceID is not empty and stays cached.
    EXPECT_EQ(os.CallsStartingWith("CreateInstanceEnum").size(), 3u);
}

// An empty ID looks the same as one not fetched yet, so the call fetches it a second time. The
// second answer is empty as well and fails the digit test, which is why the size is not requested.
TEST_F(WmiCacheTextTest, AnEmptyDeviceIdIsAskedTwiceInOneCall) {
    AddCaches({{L"", Kb(32768)}});
    EXPECT_EQ(model.GetL3CacheText(), L"");
    EXPECT_EQ(os.CallsStartingWith("CreateInstanceEnum").size(), 2u);
    EXPECT_EQ(os.CallsStartingWith("Get(MaxCacheSize)").size(), 0u);
}

// "Unknown!" is a non-empty text, so it is cached like a real size and the failed query is not
// tried again.
TEST_F(WmiCacheTextTest, AFailedSizeQueryCachesUnknown) {
    AddCaches({{L"Cache Memory 2", std::nullopt}});
    EXPECT_EQ(model.GetL3CacheText(), L"Unknown!");
    const size_t calls = os.Calls().size();
    EXPECT_EQ(model.GetL3CacheText(), L"Unknown!");
    EXPECT_EQ(os.Calls().size(), calls);
}

TEST_F(WmiCacheTextTest, ConnectionsAreRetriedEvery100ms) {
    AddCaches({{L"Cache Memory 2", Kb(4096)}});
    os.WmiFail().connectFailures = 3;
    os.ClearCalls();
    EXPECT_EQ(model.QueryWmiProperty(kClass, L"MaxCacheSize"), L"4 MBytes");
    EXPECT_EQ(os.ConnectAttempts(), 4);
    // The wait comes before each attempt, the first included: three refused attempts and one that
    // succeeds make 4 x 100 ms.
    EXPECT_EQ(os.VirtualTimeMs(), 400u);
    // Skips CoInitialize at index 0 and takes the next nine calls: one locator, then four pairs of
    // wait and attempt. The locator is created once and serves all the attempts.
    const std::vector<std::string> head(os.Calls().begin() + 1, os.Calls().begin() + 10);
    const std::vector<std::string> expected = {
        "CreateWmiLocator",           "Sleep(100)", "ConnectServer(root\\cimv2)", "Sleep(100)",
        "ConnectServer(root\\cimv2)", "Sleep(100)", "ConnectServer(root\\cimv2)", "Sleep(100)",
        "ConnectServer(root\\cimv2)"};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(os.LiveWmiObjects(), 0);
}

TEST_F(WmiCacheTextTest, RefusedConnectionsEndAfterTenAttempts) {
    AddCaches({{L"Cache Memory 2", Kb(4096)}});
    // A negative count makes the fake refuse without end, so the limit of ten has to come from the
    // query itself.
    os.WmiFail().connectFailures = -1;
    os.ClearCalls();
    EXPECT_EQ(model.GetL3CacheText(), L"");
    // The DeviceID query is the one that fails, and its "Unknown!" is stored as the ID. Lacking a
    // 2 or 3, it makes the text empty and keeps the size query from spending another ten attempts.
    EXPECT_EQ(model.m_cacheDeviceId, L"Unknown!");
    EXPECT_EQ(os.ConnectAttempts(), 10);
    EXPECT_EQ(os.VirtualTimeMs(), 1000u);
    EXPECT_EQ(os.CallsStartingWith("Sleep").size(), 10u);
    const std::vector<std::string>& calls = os.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "Release(Locator)");
    EXPECT_EQ(calls.back(), "CoUninitialize");
    EXPECT_EQ(os.LiveWmiObjects(), 0);
    // "Unknown!" holds neither digit and is never asked again.
    EXPECT_EQ(model.GetL3CacheText(), L"");
    EXPECT_EQ(os.ConnectAttempts(), 10);
    // A direct query does not look at the cached ID, so it tries again and fails by itself.
    EXPECT_EQ(model.QueryWmiProperty(kClass, L"MaxCacheSize"), L"Unknown!");
}

// Each script breaks one step of the query on an otherwise working fake. It is a plain function
// pointer, so the lambdas cannot capture anything and must work through their argument.
struct StepFailure {
    const char* name;
    void (*script)(fake::FakeOs&);
};

const StepFailure kStepFailures[] = {
    {"no locator", [](fake::FakeOs& os) { os.WmiFail().locator = true; }},
    {"a thread of another apartment kind, without COM for WMI",
     [](fake::FakeOs& os) {
         // Undoes the CoInitialize that the test made on this thread; from then on an attempt to
         // start COM is refused on any thread.
         os.CoUninitialize();
         os.SetComResultForAllThreads(platform::ComInitResult::Refused);
     }},
    {"proxy blanket", [](fake::FakeOs& os) { os.WmiFail().blanket = true; }},
    {"no enumerator", [](fake::FakeOs& os) { os.WmiFail().enumerate = true; }},
    {"Next fails at once", [](fake::FakeOs& os) { os.WmiFail().nextFailsAt = 0; }},
    {"Next times out at once", [](fake::FakeOs& os) { os.WmiFail().nextTimesOutAt = 0; }},
};

TEST_F(WmiCacheTextTest, EveryFailingStepGivesUnknownAndReleasesAll) {
    for (const StepFailure& failure : kStepFailures) {
        SCOPED_TRACE(failure.name);
        fake::FakeOs local;
        local.CoInitialize();
        fake::WmiInstance instance;
        instance.properties[L"DeviceID"] = fake::BstrVariant(L"Cache Memory 2");
        // Both properties are readable, so an "Unknown!" below can come only from the scripted
        // failure.
        instance.properties[L"MaxCacheSize"] = Kb(4096);
        local.AddWmiInstance(kNs, kClass, instance);
        failure.script(local);
        BaseModel m;
        EXPECT_EQ(m.QueryWmiProperty(kClass, L"DeviceID"), L"Unknown!");
        EXPECT_EQ(m.GetL3CacheText(), L"");
        EXPECT_EQ(m.m_cacheDeviceId, L"Unknown!");
        EXPECT_EQ(local.LiveWmiObjects(), 0);
        // There are two queries here, one direct and one for the DeviceID inside GetL3CacheText.
        // Apart from a refused connection a failure is not retried, so each query connects at most
        // once.
        EXPECT_LE(local.ConnectAttempts(), 2);
    }
}

TEST_F(WmiCacheTextTest, NextFailingLaterKeepsWhatWasRead) {
    AddCaches({{L"Cache Memory 0", Kb(2048)}, {L"Cache Memory 2", Kb(8192)}});
    // Positions count from 0, so the first Next delivers the 2048 KB instance and the second one
    // fails.
    os.WmiFail().nextFailsAt = 1;
    EXPECT_EQ(model.QueryWmiProperty(kClass, L"MaxCacheSize"), L"2 MBytes");
    EXPECT_EQ(os.LiveWmiObjects(), 0);
}

// A stalled WMI service: each Next gives up after its 5 s, and what was read
// before stands, as after a Next that fails.
TEST_F(WmiCacheTextTest, ANextThatTimesOutEndsTheEnumeration) {
    AddCaches({{L"Cache Memory 0", Kb(2048)}, {L"Cache Memory 2", Kb(8192)}});
    os.WmiFail().nextTimesOutAt = 1;
    EXPECT_EQ(model.QueryWmiProperty(kClass, L"MaxCacheSize"), L"2 MBytes");
    // One connection wait plus one timed-out Next: the enumeration stops at the first timeout and
    // does not ask again.
    EXPECT_EQ(os.VirtualTimeMs(), 100u + 5000u);
    EXPECT_EQ(os.LiveWmiObjects(), 0);
    EXPECT_EQ(os.ComUninitializations(), 1);
}

// The host may ask for the L3 text from a thread of its own that has no COM
// at all: the query brings its own and takes it away again.
TEST_F(WmiCacheTextTest, AThreadWithoutComGetsTheText) {
    AddCaches({{L"Cache Memory 2", Kb(32768)}});
    std::wstring text;
    std::thread host([&] {
        text = model.GetL3CacheText();
        // Ok is expected because the query has balanced its own COM start; an apartment left open
        // on this thread would give another result. The call after it balances this probe.
        EXPECT_EQ(os.CoInitialize(), platform::ComInitResult::Ok) << "no COM left behind";
        os.CoUninitialize();
    });
    // The join must come before text and the model's field are read, as both are written on the
    // host thread.
    host.join();
    EXPECT_EQ(text, L"32 MBytes");
    EXPECT_EQ(model.m_cacheDeviceId, L"Cache Memory 2");
}

// The class exists but its enumeration is empty at once. The query answers "Unknown!" as it does
// for a failure, and since that holds no 2 or 3 the text is empty.
TEST_F(WmiCacheTextTest, AClassWithoutInstancesGivesUnknown) {
    os.AddWmiClass(kNs, kClass);
    EXPECT_EQ(model.QueryWmiProperty(kClass, L"DeviceID"), L"Unknown!");
    EXPECT_EQ(model.GetL3CacheText(), L"");
}

} // namespace
