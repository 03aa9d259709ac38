#include "webserver/classpage.h"

#include "webserver/login.h"
#include "webserver/site.h"

namespace kz::webserver {

// For now the page only names the meet and the class the browser is logged
// in as; the class's athletes and forms come with the registration pages.
Reply classPageRoute(Call &call)
{
    QString label;
    for (const auto &e : classList(call.site.db(), call.site.meet().id))
        if (e.cls.grade == call.session->grade && e.cls.classNo == call.session->classNo)
            label = e.label;
    QString page = QStringLiteral(
        "<html>\r\n<head>\r\n"
        "<meta http-equiv=\"pragma\" content=\"no-cache\">\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        "<title>KZ运动会管理系统Web电子报名</title>\r\n"
        "</head>\r\n<body>\r\n");
    page += "<p align=\"center\">" + htmlEscaped(call.site.meet().organiser + call.site.meet().name) + "</p>\r\n";
    page += "<p align=\"center\" id=\"class\">" + htmlEscaped(label) + "</p>\r\n";
    page += QStringLiteral("</body>\r\n</html>\r\n");
    return {okReply(call.cookie(), page), {}};
}

}  // namespace kz::webserver
