/*
 * Builds the fixed-size "О программе " dialog with two columns. The left column holds the
 * application's window icon, or a standard drive icon when none is set, and a picture painted in
 * code. The right column holds the program's name in bold italic, two description lines, a boxed
 * contact note and an OK button that accepts the dialog. The layout's size constraint makes the
 * dialog take exactly the size its contents need.
 */
#include "base/shell/SFAbout.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace base {

namespace {

/// The program's picture: an archive of records, drawn so that no image file is needed.
QPixmap archivePicture()
{
    QPixmap pixmap(72, 96);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 110), 2));
    // Each pass draws a body rectangle, then an ellipse over its top edge, at tops 10, 36 and 62,
    // lighter as i grows (i = 2 gives 180, 200, 220). The last, lightest ellipse at y 70 is drawn
    // over the third rectangle.
    for (int i = 0; i < 3; ++i) {
        const int top = 10 + i * 26;
        p.setBrush(QColor(120 + i * 30, 160 + i * 20, 220));
        p.drawRect(QRectF(8, top + 8, 56, 18));
        p.drawEllipse(QRectF(8, top, 56, 16));
    }
    p.setBrush(QColor(210, 225, 250));
    p.drawEllipse(QRectF(8, 62 + 8, 56, 16));
    return pixmap;
}

} // namespace

SFAbout::SFAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SFAbout"));
    setWindowTitle(QStringLiteral("О программе "));
    // Setting the flags replaces the defaults, so the dialog keeps only what is named here; the
    // Windows hint removes the sizing border.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    // A window icon is null when the application has set none, and the style's drive icon is shown
    // then.
    const QIcon programIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_DriveHDIcon)
                                                                  : QApplication::windowIcon();
    icon->setPixmap(programIcon.pixmap(32, 32));
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(archivePicture());

    auto *name = new QLabel(QStringLiteral("Программа \"База данных TK710 v1.5\""), this);
    name->setObjectName(QStringLiteral("LProgram"));
    QFont font = name->font();
    font.setBold(true);
    font.setItalic(true);
    name->setFont(font);
    auto *line1 = new QLabel(QStringLiteral("Обеспечивает хранение, сортировку, "), this);
    auto *line2 = new QLabel(QStringLiteral("экспорт и импорт данных. "), this);

    auto *contacts = new QFrame(this);
    contacts->setObjectName(QStringLiteral("PContacts"));
    contacts->setFrameShape(QFrame::Box);
    auto *contactText = new QLabel(QStringLiteral("По вопросам работы программы и установки\n"
                                                  "обращайтесь к поставщику установки TK710."),
                                   contacts);
    auto *contactLayout = new QVBoxLayout(contacts);
    contactLayout->addWidget(contactText);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *left = new QVBoxLayout;
    left->addWidget(icon, 0, Qt::AlignHCenter);
    left->addWidget(picture, 0, Qt::AlignHCenter);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(name);
    right->addWidget(line1);
    right->addWidget(line2);
    right->addWidget(contacts);
    right->addWidget(ok, 0, Qt::AlignRight);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);
    // SetFixedSize sizes the dialog to its layout's size hint and stops the user resizing it, in
    // step with the fixed-size window hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace base
