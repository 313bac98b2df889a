#pragma once
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class ZVLabel;

// A one-line label of the speech windows: not bordered, not editable, the system font at `size`;
// with a key, its text follows the interface language.
ZVLabel* makeSpeechLabel(QWidget* parent, const QString& key, double size, Qt::Alignment alignment,
                         const QColor& color);

// A rounded rectangle with an optional border: the progress sheet's track and fill.
class ZVSpeechRoundView : public QWidget {
public:
    ZVSpeechRoundView(QColor fill, double radius, QWidget* parent = nullptr, double borderWidth = 0, QColor border = {})
        : QWidget(parent), fill_(fill), border_(border), radius_(radius), borderWidth_(borderWidth) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor fill_, border_;
    double radius_, borderWidth_;
};

// The speech windows' named pictures: the shipped image when there is one, else drawn here at
// `size` (voice portraits, music notes, the local-list icons, the close mark, the sample chevrons).
QPixmap speechImage(const QString& name, QSize size);
