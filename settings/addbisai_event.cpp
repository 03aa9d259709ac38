// The event editor of the multi-purpose dialog and its component chooser:
// adding or editing a catalogue event, the components of a combined event and
// the scoring formulas that let a field or track event be a component.
#include "settings/addbisai.h"

#include "core/formula.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/meet.h"
#include "platform/text/namerule.h"
#include "platform/ui/ui.h"
#include "settings/catalogue.h"
#include "settings/eventstore.h"
#include "settings/pagehelpers.h"
#include "settings/textutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

using kz::desktop::guarded;

using namespace kz::settings;

namespace {

// Edits one catalogue event: its fields, the components of a combined event, and the formulas that
// let a single event serve as a component. The constructor builds the widgets, loads defaults and
// only then connects the handlers. Text1 being enabled means adding, and both the defaults in
// Combo1_Click and the save depend on it. Frame1 and Frame7 take turns in the window, and the text
// of label 33, names each followed by ";", carries the components between them. Command1_Click
// validates everything, fills an EventInput and closes the dialog only after a successful save.
const char *const kindTexts[] = {"田赛", "径赛", "全能"};
// The order of these entries is part of the data: except for units, which are saved as text,
// Command1_Click saves the list position plus one. Moving an entry would change the meaning of
// stored numbers and break the position enums below.
const char *const entryTexts[] = {"个人单项", "团体赛(男女分开)", "团体赛(男女混合)"};
const char *const heatTexts[] = {"分道(短跑类)", "分组(长跑及田赛类)"};
const char *const sheetTexts[] = {"径赛分道类(短跑类)", "径赛分组类(长跑类)", "田赛三轮类(跳远、投掷类)",
                                  "田赛多轮类(跳高类)"};
const char *const tieTexts[] = {"允许并列不提示", "允许并列有提示", "不允许并列"};
const char *const unitTexts[] = {"秒", "分", "时", "厘米", "米", "千克", "个", "次"};
const char *const sortTexts[] = {"数值越低成绩越好,如跑步比赛.", "数值越高成绩越好,如跳高比赛."};

// List positions the kind change and the defaults use.
enum { KindField = 0, KindTrack = 1, KindCombined = 2 };
enum { HeatLanes = 0, HeatGroups = 1 };
enum { SheetLanes = 0, SheetThreeRounds = 2 };
enum { SortLower = 0, SortHigher = 1 };
enum { UnitPoints = 1 };

const QString formulaTitle = QStringLiteral("编辑得分计算公式");
const QString formulaHint = QStringLiteral("公式中T为秒、D为米、d为厘米、A为任意单位的学生成绩。*代表乘，^代表平方。");

template <std::size_t N>
void fill(QComboBox *box, const char *const (&texts)[N])
{
    for (const char *t : texts)
        box->addItem(QString::fromUtf8(t));
}

// An empty text for a blank formula box is still a formula (the check then
// refuses it); only an unticked box means "no formulas".
kz::db::Value formulaValue(bool ticked, const QString &formula)
{
    return ticked ? kz::db::Value(noBlanks(formula)) : kz::db::Value();
}

// The sheet layout list shows its longest entry whole and the sample link
// follows right after it, both inside the frame; other lists keep their width.
void fitSheetRow(QComboBox *sheet, QLabel *link, int frameWidth)
{
    constexpr int gap = 6;
    constexpr int margin = 8;
    const int linkWidth = link->fontMetrics().horizontalAdvance(link->text()) + 4;
    // The width left for the list once margin, link and gap are taken off. With a 352 wide frame,
    // the list at x = 108 and a link 52 wide, room is 352 - 8 - 52 - 6 - 108 = 178.
    const int room = frameWidth - margin - linkWidth - gap - sheet->x();
    // The list never shrinks below its present width unless room demands it. With room 178 and a
    // present width of 160, a wanted width of 170 is granted and one of 200 is cut to 178, which
    // puts the link at 292 and its end at 344.
    const int width = std::min(std::max(sheet->sizeHint().width(), sheet->width()), room);
    sheet->resize(width, sheet->height());
    link->setGeometry(sheet->x() + width + gap, sheet->y(), linkWidth, sheet->height());
}

}  // namespace

// --- building and loading ---------------------------------------------------------

void addbisai::buildEventFrame()
{
    QWidget *f = Frame1;
    // Storing the caption under its index is what lets showKindRows find it through Label1(). That
    // method uses 2 to 5, 32 and 33 without a null test, so each of them must be created here.
    const auto caption = [this, f](int index, const char *text, int y) {
        label1_[index] = rowCaption(f, QString::fromUtf8(text), QRect(12, y, 90, 22));
    };
    // A captioned list row.
    const auto combo = [f, &caption](int index, const char *text, int y, const char *tip, int width = 220) {
        caption(index, text, y);
        auto *c = new QComboBox(f);
        c->setEditable(false);
        c->setGeometry(108, y, width, 22);
        c->setToolTip(QString::fromUtf8(tip));
        return c;
    };

    caption(0, "比赛名称:", 12);
    Text1 = new QLineEdit(f);
    Text1->setGeometry(108, 12, 220, 22);
    Text1->setMaxLength(8);
    Text1->setToolTip(QStringLiteral("比赛项目名称"));

    Combo1 = combo(1, "比赛类型:", 38, "是田赛还是径赛");
    Combo2 = combo(2, "项目类型:", 64, "是个体比赛还是集体比赛");
    Combo3 = combo(3, "分组分道:", 90, "安排学生比赛时是分道比赛，还是分组比赛。");
    Combo7 = combo(4, "比赛场地:", 116, "比赛场地");
    Combo5 = combo(5, "检录表类型:", 142, "在输出检录表时，使用哪种类型的检录表", 160);
    Label8 = new QLabel(QStringLiteral("查看图例"), f);
    Label8->setGeometry(274, 142, 60, 22);
    {
        QPalette pal = Label8->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        Label8->setPalette(pal);
    }
    // The same hand as the main window's links.
    Label8->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so presses on the link and on the component box arrive through
    // eventFilter.
    Label8->installEventFilter(this);
    Combo6 = combo(6, "名次并列:", 168, "名次并列时，采取什么措施");
    Combo4 = combo(7, "成绩单位:", 194, "成绩的单位");
    Combo8 = combo(8, "成绩排序:", 220, "成绩的排序方式");
    caption(9, "注释:", 246);
    Text2 = new QLineEdit(f);
    Text2->setGeometry(108, 246, 220, 22);
    Text2->setMaxLength(25);

    // A combined event shows its components where the entry form, heat rule,
    // venue and sheet layout of other events stand.
    caption(32, "包含比赛:", 64);
    // Covers y = 64 to 164, exactly the four rows from entry form to sheet layout (142 + 22 =
    // 164). The two sets share the space, so showKindRows must show only one of them.
    auto *box = textBlock(f, QString(), QRect(108, 64, 220, 100));
    box->setFrameShape(QFrame::Box);
    box->setToolTip(QStringLiteral("单击即可设置"));
    box->setCursor(Qt::PointingHandCursor);
    box->installEventFilter(this);
    label1_[33] = box;

    // A container of its own lets the check box and the formulas disappear together, while
    // showFormulas switches only the formula part inside it.
    Frame8 = new QWidget(f);
    Frame8->setGeometry(12, 274, 328, 92);
    Check2 = new QCheckBox(QStringLiteral("允许此项目作为全能比赛的分项"), Frame8);
    Check2->setGeometry(0, 0, 328, 22);
    Label4 = new QLabel(QStringLiteral("全能单项得分计算公式："), Frame8);
    Label4->setGeometry(0, 24, 328, 20);
    Label5 = new QLabel(QStringLiteral("男子："), Frame8);
    Label5->setGeometry(20, 46, 50, 22);
    Text6 = new QLineEdit(Frame8);
    Text6->setGeometry(72, 46, 244, 22);
    Label6 = new QLabel(QStringLiteral("女子："), Frame8);
    Label6->setGeometry(20, 70, 50, 22);
    Text7 = new QLineEdit(Frame8);
    Text7->setGeometry(72, 70, 244, 22);

    std::tie(Command1, Command2) = okCancelButtons(f, 378);
}

void addbisai::buildChooserFrame()
{
    QWidget *f = Frame7;
    auto *heading = new QLabel(QStringLiteral("请勾选该全能项目的比赛项目"), f);
    heading->setGeometry(16, 10, 320, 22);
    List1 = new QListWidget(f);
    List1->setGeometry(16, 36, 320, 330);
    std::tie(Command11, Command12) = okCancelButtons(f, 378);
}

void addbisai::loadEventFrame()
{
    Text1->clear();
    Text2->clear();
    fill(Combo1, kindTexts);
    fill(Combo2, entryTexts);
    fill(Combo3, heatTexts);
    fill(Combo5, sheetTexts);
    // Must come after the list is filled, since the size hint depends on its entries.
    fitSheetRow(Combo5, Label8, Frame1->width());
    fill(Combo6, tieTexts);
    fill(Combo4, unitTexts);
    fill(Combo8, sortTexts);

    Combo2->setCurrentIndex(0);
    Combo3->setCurrentIndex(HeatLanes);
    Combo5->setCurrentIndex(SheetLanes);
    Combo6->setCurrentIndex(1);
    Combo4->setCurrentIndex(0);
    Combo8->setCurrentIndex(SortLower);
    Check2->setChecked(false);
    showFormulas(false);

    // Fills the list and venueIds together; Command1_Click uses the list position as an index into
    // venueIds.
    fillIdList(Combo7, venueIds, venueChoices(Module1::db()));

    // Track is the default kind; choosing it applies the track defaults.
    Combo1->setCurrentIndex(KindTrack);
    // Text1 is enabled at this point, so the call passes the check for editing and applies the
    // defaults.
    Combo1_Click();
}

void addbisai::connectEventFrame()
{
    // This signal also fires when code changes the selection. A caller preparing an edit must
    // disable Text1 before it sets the kind, or the defaults for adding would overwrite the rules
    // and a combined event would open the chooser.
    connect(Combo1, &QComboBox::currentIndexChanged, this, guarded([this] { Combo1_Click(); }));
    connect(Combo2, &QComboBox::currentIndexChanged, this, guarded([this] { Combo2_Click(); }));
    // clicked comes from the user's action and not from setChecked(), so the handlers can untick
    // the box without running Check2_MouseUp again.
    connect(Check2, &QCheckBox::clicked, this, guarded([this] { Check2_MouseUp(); }));
    connect(Command1, &QPushButton::clicked, this, guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, guarded([this] { Command2_Click(); }));
    connect(Command11, &QPushButton::clicked, this, guarded([this] { Command11_Click(); }));
    connect(Command12, &QPushButton::clicked, this, guarded([this] { Command12_Click(); }));
}

// --- rows, kind and entry form ------------------------------------------------------

void addbisai::showKindRows(bool combined)
{
    for (int i = 2; i <= 5; ++i)
        Label1(i)->setVisible(!combined);
    for (QWidget *w : {static_cast<QWidget *>(Combo2), static_cast<QWidget *>(Combo3),
                       static_cast<QWidget *>(Combo7), static_cast<QWidget *>(Combo5),
                       static_cast<QWidget *>(Label8)})
        w->setVisible(!combined);
    Label1(32)->setVisible(combined);
    Label1(33)->setVisible(combined);
}

void addbisai::showFormulas(bool shown)
{
    for (QWidget *w : {static_cast<QWidget *>(Label4), static_cast<QWidget *>(Label5),
                       static_cast<QWidget *>(Label6), static_cast<QWidget *>(Text6),
                       static_cast<QWidget *>(Text7)})
        w->setVisible(shown);
}

void addbisai::Combo1_Click()
{
    // Editing changes the kind alone: the stored rules stay as they are.
    if (!Text1->isEnabled())
        return;
    switch (Combo1->currentIndex()) {
    case KindField:
    case KindTrack: {
        // Field events get grouped heats, higher is better and the three-round sheet, saved as 2,
        // 2 and 3. Track events get lanes, lower is better and the lane sheet, saved as 1, 1 and
        // 1.
        const bool field = Combo1->currentIndex() == KindField;
        Combo3->setCurrentIndex(field ? HeatGroups : HeatLanes);
        Combo8->setCurrentIndex(field ? SortHigher : SortLower);
        Combo5->setCurrentIndex(field ? SheetThreeRounds : SheetLanes);
        Frame8->show();
        showKindRows(false);
        break;
    }
    case KindCombined:
        Frame8->hide();
        // Command1_Click checks the formulas whenever this box is ticked, whatever the kind. A
        // tick left in the hidden frame could block saving with an error the user cannot see.
        Check2->setChecked(false);
        showFormulas(false);
        showKindRows(true);
        // Cleared before showChooser, which takes its ticks from this text; a newly chosen
        // combined kind so starts with nothing ticked.
        Label1(33)->clear();
        Combo4->setCurrentIndex(UnitPoints);
        Combo8->setCurrentIndex(SortHigher);
        showChooser();
        break;
    default:
        break;
    }
}

void addbisai::Combo2_Click()
{
    // Position 0 is the individual event. The formulas stay hidden until the check box is ticked,
    // because showing Frame8 does not undo showFormulas(false).
    if (Combo2->currentIndex() == 0) {
        Frame8->show();
        return;
    }
    // A team event is never a component.
    Check2->setChecked(false);
    showFormulas(false);
    Frame8->hide();
}

// --- formulas ---------------------------------------------------------------------------

void addbisai::Check2_MouseUp()
{
    // Unticking discards both formulas, so ticking again starts from the input boxes and not from
    // the old text.
    if (!Check2->isChecked()) {
        showFormulas(false);
        Text6->clear();
        Text7->clear();
        return;
    }
    // Cancelling either question takes the tick back, so a tick set by the user stands only when
    // both questions were answered.
    if (!getgongshi())
        Check2->setChecked(false);
}

bool addbisai::getgongshi()
{
    const auto men = kz::ui::inputbox(
        formulaHint + QLatin1Char('\n') + QStringLiteral("请输入该比赛在作为全能比赛的单项比赛时的得分计算公式(男子)："),
        formulaTitle, QStringLiteral("25.4347*(18-T)^1.81"));
    if (!men)
        return false;
    // The men's answer takes the place of the sample formula here, since the two often differ only
    // in their numbers.
    const auto women = kz::ui::inputbox(
        formulaHint + QLatin1Char('\n') + QStringLiteral("请输入该比赛在作为全能比赛的单项比赛时的得分计算公式(女子)："),
        formulaTitle, *men);
    if (!women)
        return false;
    // Written only after both answers are in, so a cancel at the second question leaves both boxes
    // as they were. The formulas are not checked here but in Command1_Click.
    Text6->setText(*men);
    Text7->setText(*women);
    showFormulas(true);
    return true;
}

// --- sample picture ---------------------------------------------------------------------

void addbisai::Label8_MouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // The picture is chosen by list position: the third sheet layout opens jianlubiao2.gif.
    // Reordering sheetTexts would require renaming the pictures.
    const QString path = Module1::apppath + QStringLiteral("/help/jianlubiao") +
                         QString::number(Combo5->currentIndex()) + QStringLiteral(".gif");
    // A missing picture is not worth a message.
    if (!QFileInfo(path).isFile())
        return;
    kz::ui::shellOpen(path);
}

// --- component chooser ------------------------------------------------------------------

QStringList addbisai::componentNames() const
{
    // The box text ends with a separator, so "跳远;铅球;" would yield an empty third part; skipping
    // empty parts gives the two names.
    return Label1(33)->text().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void addbisai::Label1_Click(int index)
{
    if (index == 33)
        showChooser();
}

void addbisai::showChooser()
{
    Frame1->hide();
    Frame7->show();
    List1->clear();
    // Runs parallel to List1, one flag per line. Both are emptied and refilled together, because
    // Command11_Click looks up the flag by line number.
    hasFormulas_.clear();
    const QStringList chosen = componentNames();
    for (const ComponentChoice &c : componentChoices(Module1::db())) {
        auto *item = new QListWidgetItem(c.name, List1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Matched by exact name. A component that is no longer offered gets no line, so confirming
        // the chooser drops it from the box.
        item->setCheckState(chosen.contains(c.name) ? Qt::Checked : Qt::Unchecked);
        hasFormulas_.push_back(c.hasFormulas);
    }
}

void addbisai::Command11_Click()
{
    QString box;
    for (int i = 0; i < List1->count(); ++i) {
        const QListWidgetItem *item = List1->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        // Components end up in the order of the list, not in the order they were ticked.
        box += item->text() + QLatin1Char(';');
        // Only a warning: the event stays among the components, and its formulas can be added
        // later.
        if (!hasFormulas_[static_cast<std::size_t>(i)])
            kz::ui::message(item->text() +
                            QStringLiteral("比赛项目未设置作为全能分项时的得分计算公式，请尽快设置！"));
    }
    // With nothing ticked the box becomes empty; the chooser still closes, and Command1_Click then
    // refuses to save the combined event.
    Label1(33)->setText(box);
    Frame1->show();
    Frame7->hide();
}

void addbisai::Command12_Click()
{
    // The box keeps its previous text, so ticks changed in the chooser are lost. After a fresh
    // switch to the combined kind that text is empty.
    Frame1->show();
    Frame7->hide();
}

// --- store --------------------------------------------------------------------------------

void addbisai::Command1_Click()
{
    const kz::text::Name checked = kz::text::checkName(Text1->text());
    // From here on the name returned by the check is used, not the raw text of the box.
    const QString &name = checked.text;
    if (name.isEmpty()) {
        kz::ui::message(QStringLiteral("比赛名不能为空!"));
        return;
    }
    if (!checked.problem.isEmpty()) {
        kz::ui::message(checked.problem);
        return;
    }
    // A ";" inside a name would split it in two when componentNames() reads the component box.
    for (QChar c : {u';', u'-', u',', u':'})
        if (name.contains(c)) {
            kz::ui::message(QStringLiteral("比赛名中不允许出现“;,:-”等特别字符!"));
            return;
        }
    const bool combined = Combo1->currentText() == QString::fromUtf8(kindTexts[KindCombined]);
    const QStringList components = componentNames();
    if (combined) {
        if (Label1(33)->text().isEmpty()) {
            kz::ui::message(QStringLiteral("请设置该项全能比赛包含的比赛项目!"));
            return;
        }
        // Counts names, not characters: "跳远;" passes the test for an empty box but holds one
        // component and is refused here.
        if (components.size() < 2) {
            kz::ui::message(QStringLiteral("全能项目至少需要包含两项或者两项以上的比赛项目!"));
            return;
        }
    }
    const bool withFormulas = Check2->isChecked();
    if (withFormulas) {
        // The check gets copies, so the boxes keep what the user typed.
        QString men = Text6->text();
        QString women = Text7->text();
        const bool menOk = Module1::checkgongshi(men);
        const bool womenOk = Module1::checkgongshi(women);
        if (!menOk || !womenOk) {
            kz::ui::message(
                QStringLiteral("全能得分计算公式有误，应该是类似于“2.4*(8-T)^1.8”的格式，计算符号不可变。"));
            return;
        }
    }

    EventInput in;
    in.name = name;
    // Decides whether saveEvent adds or changes an event, and so which refusal can follow: the
    // name is already there, or it is missing.
    in.adding = Text1->isEnabled();
    in.combined = combined;
    // Positions count from 0 and stored numbers from 1, so field is 1, track 2 and combined 3; the
    // add-competition frame relies on that 3.
    in.kind = Combo1->currentIndex() + 1;
    in.unit = Combo4->currentText();
    in.sortOrder = Combo8->currentIndex() + 1;
    in.ties = Combo6->currentIndex() + 1;
    in.note = trimBlanks(Text2->text());
    // A combined event passes only its components. Form, heat rule, sheet, venue and formulas keep
    // the initial values of EventInput, because the hidden lists still hold selections that do not
    // apply.
    if (combined) {
        in.components = components;
    } else {
        const int venue = Combo7->currentIndex();
        in.form = Combo2->currentIndex() + 1;
        in.heatKind = Combo3->currentIndex() + 1;
        in.sheet = Combo5->currentIndex() + 1;
        // No selected venue, or a position beyond venueIds, is passed as 0.
        in.venueId =
            venue >= 0 && venue < static_cast<int>(venueIds.size()) ? venueIds[static_cast<std::size_t>(venue)] : 0;
        in.menFormula = formulaValue(withFormulas, Text6->text());
        in.womenFormula = formulaValue(withFormulas, Text7->text());
    }
    // The event and its components are written together or not at all.
    switch (saveEvent(Module1::db(), in)) {
    // Each refusal returns without closing, so the user's input stays for another try.
    case SaveEventResult::AlreadyExists:
        kz::ui::message(QStringLiteral("已有该比赛项目!"));
        return;
    case SaveEventResult::Missing:
        kz::ui::message(QStringLiteral("没有该比赛项目!"));
        return;
    case SaveEventResult::MissingComponent:
        // A component vanished since it was chosen: nothing has been written.
        kz::ui::message(QStringLiteral("发现错误，错误号：334822"));
        return;
    case SaveEventResult::Saved:
        break;
    }
    accept();
}

void addbisai::Command2_Click() { reject(); }
