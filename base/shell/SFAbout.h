// "О программе " of the database program.
#pragma once

#include <QDialog>

namespace base {

class SFAbout : public QDialog
{
    Q_OBJECT
public:
    explicit SFAbout(QWidget *parent = nullptr);
};

} // namespace base
