#include "GuiTestFixture.h"
#include "TextFitCheck.h"

#include "app/TApplication.h"
#include "forms/TfrmRotiGeral.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

namespace {

// A screen whose layout gives its captions a little less room than the default font needs, as
// a layout made for another platform's font does.
class TightScreen : public TfrmRotiGeral
{
public:
    TightScreen()
    {
        setClientArea(QSize(477, 228), 422);
        QFont bold = font();
        bold.setBold(true);
        const auto place = [&](QWidget *control, const QString &text, int y) {
            control->setParent(grbDadosRel);
            control->setFont(bold);
            control->setObjectName(text);
            control->adjustSize();
            control->setGeometry(6, y, control->sizeHint().width() * 95 / 100, 17);
        };
        place(new QLabel(QStringLiteral("Tipo de Custo")), QStringLiteral("Tipo de Custo"), 10);
        auto *radio = new QRadioButton(QStringLiteral("Liberação"));
        place(radio, radio->text(), 30);
        auto *check = new QCheckBox(QStringLiteral("Cardápio"));
        place(check, check->text(), 50);
    }
};

using TextFit = GuiTestFixture;

// Every screen the factory creates gets font metrics under which its layout's texts fit.
TEST_F(TextFit, TheFactoryFitsAScreensTextsToItsLayout)
{
    {
        TightScreen probe;
        ASSERT_FALSE(textsWiderThanTheirControls(&probe).isEmpty()) << "the probe is tight";
    }
    mdiArea();
    QPointer<TightScreen> screen;
    TApplication::instance().CreateForm(screen);
    ASSERT_FALSE(screen.isNull());
    const QStringList clipped = textsWiderThanTheirControls(screen);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    // Only the width changes; the size of the text stays the layout's.
    EXPECT_EQ(screen->font().pointSizeF(), TightScreen().font().pointSizeF());
    screen->Close();
}

} // namespace
