/*
 * Checks how TClientDataSet moves, edits, reloads, closes and searches over the five rows of
 * branchServicePacket(). The fixture loads that packet before each test, without an index or a
 * filter, so the cursor starts on packet row 1 and record numbers equal packet positions. Field
 * writes need Edit() first and go to a buffer; Post() or a move carries them into Data(), while
 * Cancel() or a reload drops them.
 */
#include "core/ClientDataSet.h"
#include "CoreTestData.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class ClientDataSetEditTest : public ::testing::Test
{
protected:
    void SetUp() override { ds.setData(branchServicePacket()); }

    QString branch() { return ds.FieldByName(QStringLiteral("CDFILIAL"))->AsString(); }

    TClientDataSet ds;
};

TEST_F(ClientDataSetEditTest, WalksForwardAndBack)
{
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_FALSE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    QStringList seen;
    while (!ds.Eof()) {
        seen.append(branch());
        ds.Next();
    }
    EXPECT_EQ(seen, (QStringList {"0002", "0001", "0002", "0001", "0001"}));
    // The last Next() raises Eof but leaves the cursor on row 5, which is why the Prior() below
    // lands on 4.
    EXPECT_EQ(ds.RecNo(), 5);
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 4);
    ds.First();
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    // Last() raises Eof at once. Next() onto row 5 must not, or the loop above would miss the
    // fifth value.
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 5);
    ds.setRecNo(3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CDSERVFILI"))->AsString(), QStringLiteral("00005"));
    // Record numbers run from 1 to RecordCount(), so 6 is out of range here.
    EXPECT_THROW(ds.setRecNo(6), DataSetError);
}

TEST_F(ClientDataSetEditTest, SettingOutsideEditRaises)
{
    try {
        ds.FieldByName(QStringLiteral("CDFILIAL"))->setAsString(QStringLiteral("0003"));
        FAIL();
    } catch (const DataSetError &error) {
        EXPECT_NE(std::string(error.what()).find("Edit"), std::string::npos) << error.what();
    }
    EXPECT_EQ(branch(), QStringLiteral("0002"));
}

TEST_F(ClientDataSetEditTest, PostCommitsCancelDrops)
{
    // The spy records only signals sent after it is built, so it has to come before Post().
    QSignalSpy posted(&ds, &TClientDataSet::afterPost);
    ds.Edit();
    ds.FieldByName(QStringLiteral("CDFILIAL"))->setAsString(QStringLiteral("0003"));
    EXPECT_EQ(branch(), QStringLiteral("0003")) << "the edit buffer is read while editing";
    EXPECT_EQ(ds.Data().value(0, 0), QVariant(QStringLiteral("0002"))) << "not yet posted";
    ds.Post();
    EXPECT_EQ(ds.state(), TClientDataSet::State::Browse);
    EXPECT_EQ(ds.Data().value(0, 0), QVariant(QStringLiteral("0003")));
    EXPECT_EQ(posted.count(), 1);

    ds.Edit();
    ds.FieldByName(QStringLiteral("CDFILIAL"))->setAsString(QStringLiteral("0004"));
    ds.Cancel();
    EXPECT_EQ(branch(), QStringLiteral("0003"));
    EXPECT_EQ(ds.Data().value(0, 0), QVariant(QStringLiteral("0003")));
}

TEST_F(ClientDataSetEditTest, MovingPostsThePendingEdit)
{
    ds.Edit();
    ds.FieldByName(QStringLiteral("IDZERADO"))->setAsInteger(5);
    ds.Next();
    EXPECT_EQ(ds.state(), TClientDataSet::State::Browse);
    // Column 5 is IDZERADO, loaded as 0 in row 1, so a 5 here proves that Next() posted the
    // buffer.
    EXPECT_EQ(ds.Data().value(0, 5), QVariant(5));
}

TEST_F(ClientDataSetEditTest, ReloadCancelsAPendingEdit)
{
    ds.Edit();
    ds.FieldByName(QStringLiteral("CDFILIAL"))->setAsString(QStringLiteral("0009"));
    ds.setData(branchServicePacket());
    EXPECT_EQ(ds.state(), TClientDataSet::State::Browse);
    EXPECT_EQ(branch(), QStringLiteral("0002"));
}

TEST_F(ClientDataSetEditTest, EmptyDataSetHasNothingToEdit)
{
    DataPacket empty = branchServicePacket();
    // Only the rows go; the fields stay, so FieldByName() below still finds its column and reads
    // null.
    empty.clearRows();
    ds.setData(empty);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_THROW(ds.Edit(), DataSetError);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("CDFILIAL"))->IsNull());
}

TEST_F(ClientDataSetEditTest, ClosedDataSetRefusesFieldAccess)
{
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_THROW((void)branch(), DataSetError);
    EXPECT_THROW(ds.Next(), DataSetError);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 5) << "reopening keeps the loaded rows";
}

TEST_F(ClientDataSetEditTest, LocateIsExactAndCaseSensitive)
{
    EXPECT_TRUE(ds.Locate(QStringLiteral("CDSERVFILI"), QStringLiteral("00005")));
    EXPECT_EQ(ds.RecNo(), 3);
    // "0000" is a prefix of row 3's "00005", so a partial match would wrongly succeed.
    EXPECT_FALSE(ds.Locate(QStringLiteral("CDSERVFILI"), QStringLiteral("0000")));
    EXPECT_EQ(ds.RecNo(), 3) << "a failed Locate does not move";
    EXPECT_FALSE(ds.Locate(QStringLiteral("IDCARDLIBAGRE"), QStringLiteral("s")));
    // Rows 2 and 5 both hold 1. Row 2 is found although the cursor stood on 3, so the search
    // starts at the top.
    EXPECT_TRUE(ds.Locate(QStringLiteral("IDZERADO"), 1));
    EXPECT_EQ(ds.RecNo(), 2);
    // The text is read as a number with a decimal comma and matches the stored 7.25.
    EXPECT_TRUE(ds.Locate(QStringLiteral("CUSTO"), QStringLiteral("7,25")));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_THROW(ds.Locate(QStringLiteral("NADA"), 1), DataSetError);
}

} // namespace
