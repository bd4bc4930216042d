#include "IntroView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tallowby {

IntroView::IntroView(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Introduction");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel("<h2>Tallowby</h2><p>Turns Open Directory RDF dumps into TAB-separated tables.</p>"
                            "<p>Choose <b>Parse</b> to set up a job.</p>",
                            this);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text->setWordWrap(true);
    layout->addWidget(text);
}

} // namespace tallowby
