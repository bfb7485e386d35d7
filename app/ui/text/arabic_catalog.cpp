// The built-in Arabic catalog: one row per English text of the program.
// Columns are separated by TAB characters; see catalog.h for the line format.
#include "ui/text/catalog.h"

namespace nv {
namespace {

constexpr std::string_view kArabicCatalog = R"catalog(# context	source	translation
# Texts are in logical (reading) order, without pre-shaped letter forms.

	   OK   	   موافق   
	 Cancel 	 إلغاء 
	1 object	عنصر واحد
	{count} objects	{count} من العناصر
	{count} objects selected	{count} من العناصر محددة
	1 object selected	عنصر واحد محدد
	Search finished | {time} ms	اكتمل البحث | {time} مللي ثانية
	Exclude source root?	هل تريد استبعاد جذر المصدر؟
)catalog";

}  // namespace

std::string_view embedded_arabic_catalog_text() { return kArabicCatalog; }

}  // namespace nv
