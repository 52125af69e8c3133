#pragma once

#include <QDialog>

// The about window (placeholder until it is built).
class Form2 : public QDialog
{
    Q_OBJECT

public:
    explicit Form2(QWidget *parent = nullptr);
};
