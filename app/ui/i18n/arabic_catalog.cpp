// The built-in Arabic catalog: one row per English text of the program.
// Columns are separated by TAB characters; see catalog.h for the line format.
#include "ui/i18n/catalog.h"

namespace nv {
namespace {

// A raw string, so backslashes stand for themselves: \\server\share really has two. Tabs must stay
// real tabs, and each row starts with one because its context column is empty. The source column
// has to match the text in the code letter for letter: "Date Modified" and "Date modified" are two
// rows. Spaces at the ends belong to the text, as in "Source {current} / {total} | ", so an editor
// must not strip them. Some translations carry invisible direction marks around paths and
// patterns. No row may contain the closing delimiter, nor a NUL, which would cut the view short.
constexpr std::string_view kArabicCatalog = R"catalog(# Arabic translations of the program's English texts.
# Columns: context <TAB> source <TAB> translation; the context is empty.
# Texts are in logical (reading) order, without pre-shaped letter forms;
# placeholders such as {count} stay exactly as in the source.

	   OK   	   موافق   
	   Search   	   بحث   
	  Apply  	  تطبيق  
	 Cancel 	 إلغاء 
	/home/work	/home/work
	(everything)	(الكل)
	(none)	(لا شيء)
	* is any run of characters, ? is exactly one. With a wildcard the whole name must match.	* تعني أي سلسلة من الأحرف، و? تعني حرفًا واحدًا بالضبط. مع حرف البدل يجب أن يطابق الاسم كله.
	1 object	عنصر واحد
	1 object selected	عنصر واحد محدد
	A backslash in the text matches the full path. path: also matches folder names.	الشرطة المائلة العكسية في النص تطابق المسار الكامل. كما أن path: تطابق أسماء المجلدات.
	A folder chooser is open already	منتقي المجلدات مفتوح بالفعل
	A slash in the text matches the full path. path: also matches folder names.	الشرطة المائلة في النص تطابق المسار الكامل. كما أن path: تطابق أسماء المجلدات.
	About Nelvo Find	حول Nelvo Find
	About Nelvo Find...	حول Nelvo Find...
	Add	إضافة
	Advanced Search	البحث المتقدم
	Advanced Search...	البحث المتقدم...
	All files	كل الملفات
	All these words:	كل هذه الكلمات:
	Alpha	ألفا
	Alternate gray and white result rows	تلوين صفوف النتائج بالتناوب بين الرمادي والأبيض
	Alternate row colors	تناوب ألوان الصفوف
	Another file operation is still running	ما زالت عملية ملفات أخرى قيد التشغيل
	Any of these words:	أي من هذه الكلمات:
	Anything under a folder	أي شيء داخل مجلد
	Appearance	المظهر
	Applying changes | background	تطبيق التغييرات | في الخلفية
	Arabic	العربية
	Ascending	تصاعدي
	Audio	صوت
	Automatic (system language)	تلقائي (لغة النظام)
	Between 1 and 10 MB	بين 1 و10 ميغابايت
	Bigger than 100 MB	أكبر من 100 ميغابايت
	Bookmarks	الإشارات المرجعية
	Browse folders...	استعراض المجلدات...
	Browse...	استعراض...
	Build a search	إنشاء بحث
	By extension	حسب الامتداد
	C:\Users	C:\Users
	Cannot open destination: {error}	تعذّر فتح الوجهة: {error}
	Cannot open source: {error}	تعذّر فتح المصدر: {error}
	Cannot preview this file: {error}	تعذّرت معاينة هذا الملف: {error}
	Cannot read preview: {error}	تعذّرت قراءة المعاينة: {error}
	Case-sensitive	مطابقة حالة الأحرف
	Change check finished (100%)	اكتمل فحص التغييرات (100%)
	Changed in 2024	تغيّر في 2024
	Changed today	تغيّر اليوم
	Check every folder on every launch (slower)	فحص كل مجلد عند كل تشغيل (أبطأ)
	Checking changes | {count} folders	فحص التغييرات | {count} من المجلدات
	Choose a destination folder.	اختر مجلد الوجهة.
	Choose a destination outside the selected folders.	اختر وجهة خارج المجلدات المحددة.
	Choose a file for this action	اختر ملفًا لهذا الإجراء
	Choose a folder	اختر مجلدًا
	Clear	مسح
	Click Try to run an example. Combine them freely: every part must match.	انقر «جرّب» لتشغيل مثال. ادمج الأجزاء بحرية: يجب أن يتطابق كل جزء.
	Compressed	مضغوط
	Content preview supports text and PNG/JPEG/BMP images. Use Open file or Open with for this format.	تدعم معاينة المحتوى النصوص وصور PNG/JPEG/BMP. استخدم «فتح الملف» أو «فتح باستخدام» لهذه الصيغة.
	Copy Full Name to Clipboard	نسخ الاسم الكامل إلى الحافظة
	Copy selected to folder...	نسخ المحدد إلى مجلد...
	Copy to...	نسخ إلى...
	Could not finish the operation: {error}. Some items may have been processed.	تعذّر إتمام العملية: {error}. ربما عولجت بعض العناصر.
	Could not move items to Trash ({status}). Some items may have been processed.	تعذّر نقل العناصر إلى سلة المهملات ({status}). ربما عولجت بعض العناصر.
	Could not move items to Trash: {error}	تعذّر نقل العناصر إلى سلة المهملات: {error}
	Could not open file ({s})	تعذّر فتح الملف ({s})
	Could not open file: {e}	تعذّر فتح الملف: {e}
	Could not save changes; the window remains open	تعذّر حفظ التغييرات؛ تبقى النافذة مفتوحة
	Could not show Open with (error {error})	تعذّر عرض «فتح باستخدام» (الخطأ {error})
	Dark	داكن
	Dark Mode	الوضع الداكن
	Database location	موقع قاعدة البيانات
	Date Modified	تاريخ التعديل
	Date modified	تاريخ التعديل
	Date modified:	تاريخ التعديل:
	Default	الافتراضي
	Delete cancelled	أُلغي الحذف
	Delete selected items?	حذف العناصر المحددة؟
	Delete selected...	حذف المحدد...
	Delete...	حذف...
	Dependency licences declared by their packages (name, version, SPDX):	تراخيص المكونات كما تعلنها حزمها (الاسم، الإصدار، SPDX):
	Descending	تنازلي
	Dismiss	إخفاء
	Document	مستند
	Documents in a folder with a phrase	مستندات في مجلد تحتوي عبارة
	Edit	تحرير
	Either word	إحدى الكلمتين
	Enable Regex	تفعيل التعابير النمطية
	Enable exclude list	تفعيل قائمة الاستبعاد
	Ends with _final.docx	ينتهي بـ _final.docx
	English	الإنجليزية
	Every text file	كل ملف نصي
	Exact case inside files	مطابقة حالة الأحرف داخل الملفات
	Exact file name	اسم الملف بالضبط
	Exact phrase with a space	عبارة مطابقة تحتوي مسافة
	Exclude	استبعاد
	Exclude files	استبعاد الملفات
	Exclude folders	استبعاد المجلدات
	Exclude hidden files and folders	استبعاد الملفات والمجلدات المخفية
	Exclude system files and folders	استبعاد ملفات ومجلدات النظام
	Executable	ملف تنفيذي
	Exit	خروج
	Export TXT...	تصدير TXT...
	Export cancelled	أُلغي التصدير
	Export selected as TXT...	تصدير المحدد كملف TXT...
	Export selected paths	تصدير المسارات المحددة
	Extension	الامتداد
	Extensions:	الامتدادات:
	Extra absolute folders to index, including mounted volumes.	مجلدات إضافية بمسارات مطلقة للفهرسة، بما فيها وحدات التخزين الموصولة.
	Extra folders to index: other drives, network shares (\\server\share), or only parts of a drive.	مجلدات إضافية للفهرسة: أقراص أخرى، أو مشاركات شبكة (\\server\share)، أو أجزاء من قرص فقط.
	File	ملف
	File operation cancelled	أُلغيت عملية الملفات
	File preview	معاينة الملف
	File type:	نوع الملف:
	Files and folders	ملفات ومجلدات
	Files only	الملفات فقط
	Files only / folders only	الملفات فقط / المجلدات فقط
	Filter: {filter}	عامل التصفية: {filter}
	Filters	عوامل التصفية
	Filters and functions narrow the results. Sizes: kb, mb, gb. Dates: YYYY-MM-DD, today, yesterday, thisweek, thismonth, thisyear.	عوامل التصفية والدوال تضيّق النتائج. الأحجام: kb وmb وgb. التواريخ: YYYY-MM-DD وtoday وyesterday وthisweek وthismonth وthisyear.
	Finish the open server form first	أنهِ نموذج الخادم المفتوح أولًا
	Folder named src anywhere	مجلد باسم src في أي مكان
	Folders	المجلدات
	Folders only	المجلدات فقط
	Full path starts with a folder	المسار الكامل يبدأ بمجلد
	Full paths longer than 200 characters	مسارات كاملة أطول من 200 حرف
	GB	GB
	General	عام
	Grouping	التجميع
	Guide and examples	الدليل والأمثلة
	Help	مساعدة
	Image is too large for preview (32 MB limit). Use Open file.	الصورة أكبر من أن تُعاين (الحد 32 ميغابايت). استخدم «فتح الملف».
	Image preview unavailable: {error}	معاينة الصورة غير متاحة: {error}
	Include only files	تضمين الملفات فقط
	Include subfolders	تضمين المجلدات الفرعية
	Index all local hard drives automatically	فهرسة كل الأقراص الصلبة المحلية تلقائيًا
	Index changes rebuild the index when applied.	تغييرات الفهرسة تعيد بناء الفهرس عند تطبيقها.
	Index file: {path}	ملف الفهرس: {path}
	Indexes	الفهارس
	Indexing finished (100%)	اكتملت الفهرسة (100%)
	Indexing in the background	الفهرسة في الخلفية
	Indexing paused | search remains available	الفهرسة متوقفة مؤقتًا | البحث لا يزال متاحًا
	Indexing paused | search uses the saved list	الفهرسة متوقفة مؤقتًا | البحث يستخدم القائمة المحفوظة
	Indexing resumed	استُؤنفت الفهرسة
	Indexing {count} objects | {done} / {total} known folders	فهرسة {count} من العناصر | {done} / {total} من المجلدات المعروفة
	Inside files	داخل الملفات
	Invalid file path.	مسار ملف غير صالح.
	KB	KB
	Keeping the index current	إبقاء الفهرس محدّثًا
	Language:	اللغة:
	Leave out a word	استبعاد كلمة
	Light	فاتح
	Live monitoring unavailable; use F5 or the daily check	المراقبة الحية غير متاحة؛ استخدم F5 أو الفحص اليومي
	Loading preview...	جارٍ تحميل المعاينة...
	Loading saved index in background	تحميل الفهرس المحفوظ في الخلفية
	Local drives	الأقراص المحلية
	Located in:	الموقع:
	Location	الموقع
	MB	MB
	Machine version: {version}	الإصدار الرقمي: {version}
	Match Case	مطابقة حالة الأحرف
	Match Path	مطابقة المسار
	Match Whole Word	مطابقة الكلمة كاملة
	Match case	مطابقة حالة الأحرف
	Match how a name starts or ends, or its length in characters.	طابق بداية الاسم أو نهايته، أو طوله بالأحرف.
	Match path too	مطابقة المسار أيضًا
	Match whole words	مطابقة الكلمات كاملة
	Modifiers	المعدِّلات
	Move selected to folder...	نقل المحدد إلى مجلد...
	Move to...	نقل إلى...
	Name	الاسم
	Name contains	الاسم يحتوي
	Name details	تفاصيل الاسم
	Name pattern:	نمط الاسم:
	Names containing both words	أسماء تحتوي الكلمتين
	Names longer than 60 characters	أسماء أطول من 60 حرفًا
	Names or wildcards separated by ; or , (a backslash matches the full path; regex: works too)	أسماء أو أنماط بدل مفصولة بـ ; أو , (الشرطة المائلة العكسية تطابق المسار الكامل؛ وregex: تعمل أيضًا)
	Names or wildcards separated by ; or , (a slash matches the full path; regex: works too)	أسماء أو أنماط بدل مفصولة بـ ; أو , (الشرطة المائلة تطابق المسار الكامل؛ وregex: تعمل أيضًا)
	Names starting with IMG_	أسماء تبدأ بـ IMG_
	Names that start with a digit	أسماء تبدأ برقم
	Names with a date 2024-05-17	أسماء تحتوي تاريخًا مثل 2024-05-17
	New Search Window	نافذة بحث جديدة
	No bookmarks yet	لا توجد إشارات مرجعية بعد
	No files selected.	لم تُحدَّد أي ملفات.
	None of these words:	لا شيء من هذه الكلمات:
	Normally reuses recent sources, follows live changes, and checks each source every 24 hours. Changes made while closed appear after Refresh (F5) or the next check. Unavailable sources retry after 15 minutes.	يعيد عادةً استخدام المصادر الحديثة، ويتابع التغييرات الحية، ويفحص كل مصدر كل 24 ساعة. تظهر التغييرات التي جرت أثناء الإغلاق بعد «تحديث» (F5) أو الفحص التالي. يُعاد تجربة المصادر غير المتاحة بعد 15 دقيقة.
	Nothing to undo	لا شيء للتراجع عنه
	Old ANSI text files	ملفات نصية قديمة بترميز ANSI
	Only directly inside a folder	مباشرة داخل مجلد فقط
	Open	فتح
	Open Path	فتح المسار
	Open-source licences	تراخيص المصادر المفتوحة
	Operation cancelled; some items may already have been processed	أُلغيت العملية؛ ربما عولجت بعض العناصر بالفعل
	Path	المسار
	Path contains Projects	المسار يحتوي Projects
	Pause Indexing	إيقاف الفهرسة مؤقتًا
	Photos like IMG_1234.jpg	صور مثل IMG_1234.jpg
	Picture	صورة
	Pictures only	الصور فقط
	Preferences	التفضيلات
	Preferences...	التفضيلات...
	Preparing change lookup | background	تحضير البحث عن التغييرات | في الخلفية
	Preparing directory lookup - background	تحضير البحث في المجلدات - في الخلفية
	Progress preview - sample data for visual checking	معاينة التقدم - بيانات تجريبية للفحص البصري
	Put in front of a word: case: match case, ww: whole word, wfn: whole file name, path: match full path, file: / folder: only that kind. Add no to turn one off (nocase:).	ضعها قبل الكلمة: case: مطابقة حالة الأحرف، ww: كلمة كاملة، wfn: اسم الملف كاملًا، path: مطابقة المسار الكامل، file: / folder: هذا النوع فقط. أضف no لإيقاف أحدها (nocase:).
	Reads each file's contents (text, UTF-8 and UTF-16). File contents aren't indexed, so combine with other fields for the best speed.	يقرأ محتوى كل ملف (نص، UTF-8 وUTF-16). محتوى الملفات غير مفهرس، لذا ادمجه مع حقول أخرى لأفضل سرعة.
	Rebuild Index	إعادة بناء الفهرس
	Refresh	تحديث
	Regex	تعبير نمطي
	Regex: ^ start, $ end, . any character, \d digit, [abc] one of, (a|b) either, + one or more, * zero or more.	التعبير النمطي: ^ البداية، $ النهاية، . أي حرف، \d رقم، [abc] أحدها، (a|b) أحدهما، + مرة أو أكثر، * صفر أو أكثر.
	Regular expressions	التعابير النمطية
	Remove	إزالة
	Resume Indexing	استئناف الفهرسة
	SPDX licence expression	تعبير ترخيص SPDX
	Saved index loaded | live updates; offline changes: F5 or daily check	حُمّل الفهرس المحفوظ | تحديثات حية؛ تغييرات أثناء الإغلاق: F5 أو الفحص اليومي
	Saving changes | background	حفظ التغييرات | في الخلفية
	Saving index | background	حفظ الفهرس | في الخلفية
	Search	بحث
	Search Guide	دليل البحث
	Search file and folder names on your drives.	ابحث عن الملفات والمجلدات بالاسم على أقراصك.
	Search finished | {time} ms	اكتمل البحث | {time} مللي ثانية
	Search:	البحث:
	Searching | background	جارٍ البحث | في الخلفية
	Select All	تحديد الكل
	Select a file to preview its contents.	حدّد ملفًا لمعاينة محتواه.
	Select an entry in the list first	حدّد عنصرًا في القائمة أولًا
	Select files or folders inside a drive; drive and share roots cannot be moved, copied or deleted.	حدّد ملفات أو مجلدات داخل قرص؛ لا يمكن نقل جذور الأقراص والمشاركات أو نسخها أو حذفها.
	Select files or folders inside a volume.	حدّد ملفات أو مجلدات داخل وحدة تخزين.
	Select one or more results first	حدّد نتيجة واحدة أو أكثر أولًا
	Settings file	ملف الإعدادات
	Show:	عرض:
	Size	الحجم
	Size:	الحجم:
	Sort by	ترتيب حسب
	Sort by {label}	ترتيب حسب {label}
	Sort by {label}; click again to reverse	ترتيب حسب {label}؛ انقر مرة أخرى لعكس الترتيب
	Sorting names | background	ترتيب الأسماء | في الخلفية
	Sorting search results | background	ترتيب نتائج البحث | في الخلفية
	Source {current} / {total} | 	المصدر {current} / {total} | 
	Special files cannot be copied.	لا يمكن نسخ الملفات الخاصة.
	Start with regex: for full pattern matching (or turn on Search > Enable Regex). Case is ignored unless case: is added.	ابدأ بـ regex: لمطابقة الأنماط الكاملة (أو فعّل بحث > تفعيل التعابير النمطية). تُتجاهل حالة الأحرف ما لم تُضف case:.
	Starting background workers...	بدء العمليات في الخلفية...
	Starts with draft	يبدأ بـ draft
	Status Bar	شريط الحالة
	Stop or resume scans and live updates while keeping search available. This choice is remembered.	أوقف المسح والتحديثات الحية أو استأنفها مع بقاء البحث متاحًا. يُحفظ هذا الاختيار.
	Text file	ملف نصي
	Text files mentioning invoice	ملفات نصية تذكر invoice
	Text inside the file	نص داخل الملف
	Text saved as UTF-16 (Unicode)	نص محفوظ بترميز UTF-16 (يونيكود)
	The folder where the index file (index.bin) is kept.	المجلد الذي يُحفظ فيه ملف الفهرس (index.bin).
	The results are being updated	يجري تحديث النتائج
	The selected items are no longer available.	لم تعد العناصر المحددة متاحة.
	Theme:	السمة:
	This exact phrase:	هذه العبارة بالضبط:
	Tools	أدوات
	Try	جرّب
	Two characters after report_	حرفان بعد report_
	Type part of a name. Spaces mean AND, | means OR, ! means NOT, < > group, "quotes" keep spaces.	اكتب جزءًا من اسم. المسافات تعني «و»، و| تعني «أو»، و! تعني «ليس»، و< > للتجميع، و"علامات الاقتباس" تحفظ المسافات.
	Type, size and date	النوع والحجم والتاريخ
	Use Export TXT to save a list.	استخدم «تصدير TXT» لحفظ قائمة.
	Version	الإصدار
	Video	فيديو
	View	عرض
	When set, only files matching these wildcards are indexed (e.g. *.pdf;*.docx). Folders are always indexed.	عند التعيين، تُفهرس فقط الملفات المطابقة لأنماط البدل هذه (مثل ⁦*.pdf;*.docx⁩). تُفهرس المجلدات دائمًا.
	Where and what	أين وماذا
	Whole word only	الكلمة كاملة فقط
	Wildcards	أحرف البدل
	Wildcards: * matches any run of characters, ? matches one character. A pattern must match the whole name.	أحرف البدل: * تطابق أي سلسلة من الأحرف، و? تطابق حرفًا واحدًا. يجب أن يطابق النمط الاسم كله.
	Windows could not finish the operation (error {code}). Some items may have been processed.	تعذّر على Windows إتمام العملية (الخطأ {code}). ربما عولجت بعض العناصر.
	Windows could not open the file (error {result}). Try Open with.	تعذّر على Windows فتح الملف (الخطأ {result}). جرّب «فتح باستخدام».
	With a backslash it matches the full path (C:\Temp, C:\*\cache); without, the folder name anywhere (node_modules, *cache*). regex: works too.	مع شرطة مائلة عكسية يطابق المسار الكامل (C:\Temp، C:\*\cache)؛ ومن دونها يطابق اسم المجلد في أي مكان (node_modules، *cache*). وregex: تعمل أيضًا.
	With a slash it matches the full path (/tmp, /*/cache); without, the folder name anywhere (node_modules, *cache*). regex: works too.	مع شرطة مائلة يطابق المسار الكامل (⁦/tmp⁩، ⁦/*/cache⁩)؛ ومن دونها يطابق اسم المجلد في أي مكان (⁦node_modules⁩، ⁦*cache*⁩). و⁦regex:⁩ تعمل أيضًا.
	Word or Excel files	ملفات Word أو Excel
	Words and operators	الكلمات والعوامل
	YYYY-MM-DD	YYYY-MM-DD
	[Preview limited to the first 256 KB]	[المعاينة مقتصرة على أول 256 كيلوبايت]
	annual report	التقرير السنوي
	at least	على الأقل
	at most	على الأكثر
	backup old	نسخة قديمة
	bytes	بايت
	content: reads each file and looks for the text inside it. It is slower, so add a type, folder or extension.	content: تقرأ كل ملف وتبحث عن النص داخله. إنها أبطأ، لذا أضف نوعًا أو مجلدًا أو امتدادًا.
	from	من
	invoice number	رقم الفاتورة
	jpg png gif	jpg png gif
	leave empty to include all files	اتركه فارغًا لتضمين كل الملفات
	pdf;docx;txt	pdf;docx;txt
	report 2024	تقرير 2024
	to	إلى
	{count} KB	{count} كيلوبايت
	{count} bytes  |  Modified: {date}	{count} بايت  |  تاريخ التعديل: {date}
	{count} objects	{count} من العناصر
	{count} objects selected	{count} من العناصر محددة
	{count} selected	{count} محدد
	{notice}  |  Last search: {time} ms	{notice}  |  آخر بحث: {time} مللي ثانية
	Open file	فتح الملف
	Open with...	فتح باستخدام...
	Preview file	معاينة الملف
	Copy Name to Clipboard	نسخ الاسم إلى الحافظة
	Copy Path to Clipboard	نسخ المسار إلى الحافظة
	Open containing folder	فتح المجلد الحاوي
	Check finished | {skipped} folders unavailable; retry scheduled (F5 to retry now)	اكتمل الفحص | {skipped} من المجلدات غير متاحة؛ جُدولت إعادة المحاولة (F5 لإعادة المحاولة الآن)
	Could not save check history: {e}	تعذّر حفظ سجل الفحص: {e}
	Could not save preferences: {e}	تعذّر حفظ التفضيلات: {e}
	Could not move the index: {e}	تعذّر نقل الفهرس: {e}
	Delete {count} selected files or folders, including folder contents? Windows will use the Recycle Bin where supported and warn if deletion must be permanent.	حذف {count} من الملفات أو المجلدات المحددة مع محتويات المجلدات؟ سيستخدم Windows سلة المحذوفات حيث تتوفر وسينبّه إن كان الحذف نهائيًا.
	Export failed: {e}	فشل التصدير: {e}
	Exported {count} paths to {path}	صُدِّر {count} من المسارات إلى {path}
	Index ready | {skipped} folders unavailable; retry scheduled	الفهرس جاهز | {skipped} من المجلدات غير متاحة؛ جُدولت إعادة المحاولة
	Index ready; saving failed: {e}	الفهرس جاهز؛ فشل الحفظ: {e}
	Live monitoring unavailable for {failed} sources | F5 or daily check	المراقبة الحية غير متاحة لـ {failed} من المصادر | F5 أو الفحص اليومي
	Move {count} selected files or folders, including folder contents, to Trash?	نقل {count} من الملفات أو المجلدات المحددة مع محتويات المجلدات إلى سلة المهملات؟
	Saving failed: {e}	فشل الحفظ: {e}
	{action} finished	اكتمل {action}
	{action} | {count} selected	{action} | {count} محدد
	Copy selected to...	نسخ المحدد إلى...
	Move selected to...	نقل المحدد إلى...
	Resume indexing	استئناف الفهرسة
	Pause indexing	إيقاف الفهرسة مؤقتًا
	Enter	Enter
	Ctrl+C	Ctrl+C
	Ctrl+A	Ctrl+A
	F5	F5
	Ctrl+Shift+F	Ctrl+Shift+F
	Ctrl+P	Ctrl+P
	Nelvo Find	Nelvo Find
	Search history	سجل البحث
	Keep search history	الاحتفاظ بسجل البحث
	Maximum recent searches:	الحد الأقصى لعمليات البحث الأخيرة:
	History stays on this PC. Avoid searching for secrets when history is on.	يبقى السجل على هذا الجهاز. تجنّب البحث عن معلومات سرية عندما يكون السجل مفعّلًا.
	Clear all saved searches?	مسح كل عمليات البحث المحفوظة؟
	Clear history	مسح السجل
	Clear search history	مسح سجل البحث
	Recent searches	عمليات البحث الأخيرة
	No recent searches	لا توجد عمليات بحث حديثة
	Search history is off	سجل البحث متوقف
	Could not save search history: {error}	تعذّر حفظ سجل البحث: {error}
	Cancel	إلغاء
	Stop indexing	إيقاف الفهرسة
	End the current scan and keep what it has indexed so far.	أنهِ المسح الحالي واحتفظ بما فُهرس حتى الآن.
	Indexing stopped | {count} items indexed; some folders are incomplete	توقفت الفهرسة | فُهرس {count} من العناصر؛ بعض المجلدات غير مكتملة
	Index memory limit reached ({mb} MB) | {count} items indexed; exclude folders or raise the limit in Preferences	بلغ الفهرس حد الذاكرة ({mb} ميغابايت) | فُهرس {count} من العناصر؛ استبعد مجلدات أو ارفع الحد في التفضيلات
	External (USB) drives are not indexed automatically; add them under Folders.	لا تُفهرس الأقراص الخارجية (USB) تلقائيًا؛ أضفها ضمن المجلدات.
	Index memory limit (MB, 0 = automatic)	حد ذاكرة الفهرس (ميغابايت، 0 = تلقائي)
	Automatic now: {mb} MB. A scan stops at the limit and keeps what it has indexed.	التلقائي الآن: {mb} ميغابايت. يتوقف المسح عند الحد ويحتفظ بما فهرسه.
	Skip build and cache folders	تخطي مجلدات البناء والتخزين المؤقت
	node_modules	node_modules
	Not saved in the settings file, since it would not read back as it is: {values}	لم يُحفظ في ملف الإعدادات لأنه لن يُقرأ كما هو: {values}
	node_modules, .git, __pycache__, package and browser caches, WinSxS, Recycle Bin. Uses much less memory on developer machines.	node_modules و.git و__pycache__ وذاكرات الحزم والمتصفحات المؤقتة وWinSxS وسلة المحذوفات. يستهلك ذاكرة أقل بكثير على أجهزة المطورين.
	Saved index loaded | catching up changes	حُمّل الفهرس المحفوظ | جارٍ اللحاق بالتغييرات
	Could not save journal position: {e}	تعذّر حفظ موضع السجل: {e}
	{count} objects | {rate}/s | {stage}	{count} من العناصر | {rate}/ث | {stage}
	Quick	سريع
	Full	كامل
	 | Offline sources skipped: {sources}	 | تُخطيت مصادر غير متصلة: {sources}
	Exclude from index	استبعاد من الفهرس
	This folder	هذا المجلد
	This file type (*.{ext})	نوع الملف هذا (⁦*.{ext}⁩)
	This name everywhere ({name})	هذا الاسم في كل مكان ({name})
	Undo exclusion	التراجع عن الاستبعاد
	Undo	تراجع
	Excluded {what}	اُستبعد {what}
	{count} locations excluded	{count} من المواقع مستبعدة
	Default exclusions enabled: temporary files and caches, application data, system, and developer build folders. Change them in Preferences > Index > Exclusions.	الاستبعادات الافتراضية مفعّلة: الملفات المؤقتة وذاكرات التخزين المؤقت، وبيانات التطبيقات، والنظام، ومجلدات بناء المطورين. غيّرها من التفضيلات > الفهرس > الاستبعادات.
	Exclude source root?	هل تريد استبعاد جذر المصدر؟
	Excluding {path} hides an entire source. Continue?	استبعاد {path} يخفي مصدرًا كاملًا. هل تريد المتابعة؟
	Could not update exclusions: {error}	تعذّر تحديث الاستبعادات: {error}
	Updating exclusions...	جارٍ تحديث الاستبعادات...
	Exclusions updated	حُدِّثت الاستبعادات
	Exclusions	الاستبعادات
	Temporary files and caches	الملفات المؤقتة وذاكرات التخزين المؤقت
	Application data	بيانات التطبيقات
	System	النظام
	Developer build folders	مجلدات بناء المطورين
	OK	موافق
	Yes	نعم
	No	لا
	Presets keep your custom exclusions unchanged.	لا تغيّر الإعدادات المسبقة استبعاداتك المخصصة.
	Exclusion changes apply without rebuilding the index.	تُطبّق تغييرات الاستبعاد دون إعادة بناء الفهرس.
	Program Files remains indexed. Developer folders: target, node_modules, .git, __pycache__, .venv, .gradle, .next. No bin, obj, or dist.	يبقى Program Files مفهرسًا. مجلدات المطورين: ⁦target⁩ و⁦node_modules⁩ و⁦.git⁩ و⁦__pycache__⁩ و⁦.venv⁩ و⁦.gradle⁩ و⁦.next⁩. دون bin أو obj أو dist.
	Custom exclusions	استبعادات مخصصة
	Choose default presets and custom exclusions.	اختر الإعدادات المسبقة الافتراضية والاستبعادات المخصصة.
	Default exclusion presets	إعدادات الاستبعاد المسبقة الافتراضية
	Untick a preset to include its locations again without rebuilding.	ألغِ تحديد إعداد مسبق لتضمين مواقعه مجددًا دون إعادة البناء.
	The index is busy; try again in a moment	الفهرس مشغول؛ حاول مرة أخرى بعد لحظة
	Nothing to open: the selected item is no longer in the index	لا شيء لفتحه: لم يعد العنصر المحدد في الفهرس
	This folder only: {path}	هذا المجلد فقط: {path}
	Any folder named {name}	أي مجلد باسم {name}
	Any file named {name}	أي ملف باسم {name}
	Any folder starting with {marker}	أي مجلد يبدأ بـ {marker}
	Files in this folder: {path}	الملفات في هذا المجلد: {path}
	Custom rule...	قاعدة مخصصة...
	Group identical files	تجميع الملفات المتطابقة
	Show all {count} locations	عرض كل المواقع ({count})
	Same name and size; contents are not compared.	الاسم والحجم نفسهما؛ لا يُقارن المحتوى.
	Expand the group and choose a location	وسّع المجموعة واختر موقعًا
	Choose a location below the expanded group	اختر موقعًا تحت المجموعة الموسّعة
	{results} results in {groups} groups ({hidden} duplicates hidden)	{results} من النتائج في {groups} من المجموعات ({hidden} من النسخ المكررة مخفية)
	x {count}	x {count}
	{path} and {count} more	{path} و{count} غيرها
	New folder rule (* and ?)	قاعدة مجلد جديدة (* و?)
	New file rule (* and ?)	قاعدة ملف جديدة (* و?)
	Add rule	إضافة قاعدة
	Recent searches (Ctrl+H)	عمليات البحث الأخيرة (Ctrl+H)
	Beta	تجريبي
	What should Nelvo Find index?	ما الذي يجب أن يفهرسه Nelvo Find؟
	Start indexing	بدء الفهرسة
	Apply	تطبيق
	Choose at least one folder or drive.	اختر مجلدًا أو قرصًا واحدًا على الأقل.
	Choose the places to search. You can change this later in Tools > What to Index.	اختر الأماكن التي تريد البحث فيها. يمكنك تغيير ذلك لاحقًا من أدوات > ما الذي تجب فهرسته.
	Your folders	مجلداتك
	My whole user folder ({path})	مجلد المستخدم بأكمله ({path})
	Drives	الأقراص
	Index all drives	فهرسة كل الأقراص
	None	لا شيء
	External (USB) drives are not listed here; add them below as a folder.	الأقراص الخارجية (USB) غير مدرجة هنا؛ أضفها أدناه كمجلد.
	Other folders and network shares	مجلدات أخرى ومشاركات الشبكة
	/Volumes/share  or  /mnt/data	⁦/Volumes/share⁩  أو  ⁦/mnt/data⁩
	A network share is added by its address (\\server\share) or its drive letter.	تُضاف مشاركة الشبكة بعنوانها (\\server\share) أو بحرف القرص.
	Connect to a network share first (Finder: Go > Connect to Server, or mount it), then add its folder.	اتصل بمشاركة الشبكة أولًا (Finder: انتقال > الاتصال بالخادم، أو اوصلها)، ثم أضف مجلدها.
	Leave out	استبعاد
	System folders	مجلدات النظام
	Contents of apps and packages (.app, .framework ...)	محتويات التطبيقات والحزم (.app و.framework ...)
	More exclusions: Tools > Preferences > Exclusions.	مزيد من الاستبعادات: أدوات > التفضيلات > الاستبعادات.
	App bundles and packages	حزم التطبيقات والحزم
	Look inside apps and packages (.app, .framework, Photos libraries ...)	البحث داخل التطبيقات والحزم (.app و.framework ومكتبات الصور ...)
	Off: each app or package is one result, as in Finder. Changing this rebuilds the index.	عند الإيقاف: كل تطبيق أو حزمة نتيجة واحدة، كما في Finder. تغيير هذا يعيد بناء الفهرس.
	{place} cannot be kept: the settings file takes no "|" or line break in a folder text.	{place} لا يمكن حفظه: ملف الإعدادات لا يقبل "|" أو فاصل أسطر في نص مجلد.
	{place} cannot be kept: the settings file takes only folder names in valid UTF-8.	{place} لا يمكن حفظه: ملف الإعدادات لا يقبل إلا أسماء مجلدات بترميز UTF-8 صالح.
	{place} is already in the list.	{place} موجود في القائمة بالفعل.
	{place} is already indexed as part of {by}, so it is not indexed twice. To search only there, add parent:"{place}" to the search.	{place} مفهرس بالفعل كجزء من {by}، لذا لا يُفهرس مرتين. للبحث هناك فقط، أضف ⁦parent:"{place}"⁩ إلى البحث.
	{place} added. The folders inside it are now covered by it: {inner}.	أُضيف {place}. أصبحت المجلدات التي بداخله مشمولة به: {inner}.
	What to Index...	ما الذي تجب فهرسته...
	Quit Nelvo Find	إنهاء Nelvo Find
	Close Window	إغلاق النافذة
	Window	نافذة
	Services	الخدمات
	Hide Nelvo Find	إخفاء Nelvo Find
	Hide Others	إخفاء الآخرين
	Show All	إظهار الكل
	Minimize	تصغير
	Zoom	تكبير/تصغير
	Bring All to Front	إحضار الكل إلى الأمام
	Compressed files	الملفات المضغوطة
	Look inside compressed files (zip, 7z, rar, tar, gz)	البحث داخل الملفات المضغوطة (zip و7z وrar وtar وgz)
	Off by default: every compressed file is read once and its contents use memory. Changing this rebuilds the index.	متوقف افتراضيًا: يُقرأ كل ملف مضغوط مرة واحدة وتستهلك محتوياته الذاكرة. تغيير هذا يعيد بناء الفهرس.
	Reading compressed files {done} / {total} | background	قراءة الملفات المضغوطة {done} / {total} | في الخلفية
	 | {count} compressed files could not be read	 | تعذّرت قراءة {count} من الملفات المضغوطة
	Inside a compressed file	داخل ملف مضغوط
	Items inside a compressed file cannot be copied, moved, deleted or excluded	لا يمكن نسخ العناصر الموجودة داخل ملف مضغوط أو نقلها أو حذفها أو استبعادها
	Files inside RAR archives cannot be extracted; the compressed file was opened instead	لا يمكن استخراج الملفات من أرشيفات RAR؛ فُتح الملف المضغوط بدلًا من ذلك
	Files inside RAR archives cannot be extracted	لا يمكن استخراج الملفات من أرشيفات RAR
	Could not open {name} from the compressed file: {e}	تعذّر فتح {name} من الملف المضغوط: {e}
	not found in the compressed file	غير موجود في الملف المضغوط
	the file is encrypted	الملف مشفّر
	not enough free space in the temporary folder: {needed} MB needed, {free} MB free	لا توجد مساحة حرة كافية في المجلد المؤقت: يلزم {needed} ميغابايت، والمتاح {free} ميغابايت
	Items on a server cannot be copied, moved, deleted or excluded	لا يمكن نسخ العناصر الموجودة على خادم أو نقلها أو حذفها أو استبعادها
	On a server	على خادم
	The system cannot open server folders ({url}); copy the path instead	لا يستطيع النظام فتح مجلدات الخادم ({url})؛ انسخ المسار بدلًا من ذلك
	Downloading {name} from the server...	جارٍ تنزيل {name} من الخادم...
	Downloading {name}: {percent}%	جارٍ تنزيل {name}: {percent}%
	Downloaded {name}	نُزّل {name}
	Could not download {name}: {e}	تعذّر تنزيل {name}: {e}
	Adding or removing a server rebuilds the index.	إضافة خادم أو إزالته تعيد بناء الفهرس.
	Plain FTP is allowed only on a local network or VPN; use SFTP or FTPS for this server	بروتوكول FTP العادي مسموح به فقط على شبكة محلية أو VPN؛ استخدم SFTP أو FTPS لهذا الخادم
	Server name not found: {host}	لم يُعثر على اسم الخادم: {host}
	Could not connect: {e}	تعذّر الاتصال: {e}
	The server did not answer in time	لم يستجب الخادم في الوقت المحدد
	The server refused the user name or password	رفض الخادم اسم المستخدم أو كلمة المرور
	Password needed: enter it in Tools > What to Index	كلمة المرور مطلوبة: أدخلها في أدوات > ما الذي تجب فهرسته
	New server key {fingerprint}: confirm it before indexing	مفتاح خادم جديد {fingerprint}: أكّده قبل الفهرسة
	The server key changed ({fingerprint}); indexing is blocked until you confirm it	تغيّر مفتاح الخادم ({fingerprint})؛ الفهرسة محظورة حتى تؤكّده
	Certificate not trusted by the system ({fingerprint}): confirm it before indexing	الشهادة غير موثوقة لدى النظام ({fingerprint}): أكّدها قبل الفهرسة
	Could not read the key file: {e}	تعذّرت قراءة ملف المفتاح: {e}
	Not readable on the server: {e}	غير قابل للقراءة على الخادم: {e}
	The file is larger than {mb} MB; download it with a file transfer program	الملف أكبر من {mb} ميغابايت؛ نزّله ببرنامج لنقل الملفات
	Server error: {e}	خطأ في الخادم: {e}
	not a server address	ليس عنوان خادم
	the folder's listing is too long (more than {count} items or {mb} MB); it was not listed	قائمة محتويات المجلد طويلة جدًا (أكثر من {count} عنصر أو {mb} ميغابايت)؛ لم تُدرج
	the listing reached the memory limit of indexing	بلغت القائمة حد الذاكرة المخصص للفهرسة
	the index has no room for this server	لا يتسع الفهرس لهذا الخادم
	Enter the server name or address	أدخل اسم الخادم أو عنوانه
	The port must be a number from 1 to 65535	يجب أن يكون المنفذ رقمًا من 1 إلى 65535
	The folder or user name contains a character that cannot be stored	يحتوي المجلد أو اسم المستخدم على حرف لا يمكن حفظه
	Choose the key file	اختر ملف المفتاح
	Connecting...	جارٍ الاتصال...
	Connected: {count} items in the folder	متصل: {count} من العناصر في المجلد
	Edit server	تعديل الخادم
	Add server	إضافة خادم
	Protocol	البروتوكول
	Server	الخادم
	Port	المنفذ
	User	المستخدم
	Folder on the server	المجلد على الخادم
	Sign in with	تسجيل الدخول باستخدام
	Password	كلمة المرور
	Key file	ملف المفتاح
	Key passphrase	عبارة مرور المفتاح
	(unchanged)	(دون تغيير)
	Plain FTP sends the password unencrypted: it is used only when the server is on a local network or VPN.	يرسل FTP العادي كلمة المرور دون تشفير: لا يُستخدم إلا عندما يكون الخادم على شبكة محلية أو VPN.
	The password is kept in the system's credential store, never in the settings file.	تُحفظ كلمة المرور في مخزن بيانات الاعتماد في النظام، وليس في ملف الإعدادات أبدًا.
	Test	اختبار
	Warning: this server's key is not the one confirmed before. Trust it only if the server was really changed.	تحذير: مفتاح هذا الخادم ليس المفتاح الذي أُكّد من قبل. لا تثق به إلا إذا كان الخادم قد تغيّر فعلًا.
	Check that this fingerprint matches the server's before trusting it:	تحقق من أن هذه البصمة تطابق بصمة الخادم قبل الوثوق بها:
	Trust and test again	الوثوق والاختبار مجددًا
	Test the connection to confirm the server key before saving.	اختبر الاتصال لتأكيد مفتاح الخادم قبل الحفظ.
	Save	حفظ
	No credential store on this system: the password is kept only until Nelvo Find closes.	لا يوجد مخزن لبيانات الاعتماد على هذا النظام: تُحفظ كلمة المرور فقط حتى إغلاق Nelvo Find.
	Servers (SFTP, FTPS, FTP)	الخوادم (SFTP وFTPS وFTP)
	Add server...	إضافة خادم...
	Servers are listed again at start, with Refresh (F5) and every 24 hours.	تُسرد الخوادم مجددًا عند البدء، وعند «تحديث» (F5)، وكل 24 ساعة.

# Drag preparation, content search and history texts.
	Match Arabic letter variants (أ إ آ ا, ة ه, ى ي)	مطابقة أشكال الحروف العربية (أ إ آ ا، ة ه، ى ي)
	Desktop	سطح المكتب
	Documents	المستندات
	Downloads	التنزيلات
	Pictures	الصور
	Music	الموسيقى
	Videos	الفيديوهات
	Select at most 10,000 items for one drag	حدّد 10,000 عنصر على الأكثر للسحب الواحد
	Preparing selected files for drag…	جارٍ تحضير الملفات المحددة للسحب…
	Could not start drag: {error}	تعذّر بدء السحب: {error}
	Drag cancelled	أُلغي السحب
	Drag preparation stopped	توقف تحضير السحب
	Files copied by drag	نُسخت الملفات بالسحب
	Cannot create drag preparation worker: {error}	تعذّر إنشاء عملية تحضير السحب: {error}
	No files selected for drag	لم تُحدَّد ملفات للسحب
	A drag path contains a NUL character	يحتوي مسار السحب على حرف NUL
	Cannot prepare {path} for drag: {error}	تعذّر تحضير {path} للسحب: {error}
	Cannot inspect {path}: {error}	تعذّر فحص {path}: {error}
	Not a regular file or directory: {path}	ليس ملفًا عاديًا ولا مجلدًا: {path}
	macOS drag cannot represent a non-UTF-8 path	لا يستطيع السحب في macOS تمثيل مسار بغير ترميز UTF-8
	Native drag-out is not on Linux in r5	السحب الأصلي إلى خارج البرنامج غير متاح على Linux في الإصدار r5
	A native drag is already active	هناك عملية سحب أصلية نشطة بالفعل
	Cannot create drag worker: {error}	تعذّر إنشاء عملية السحب: {error}
	OLE initialization failed: {error}	فشلت تهيئة OLE: {error}
	Native copy drag failed: {status}, effect {effect}	فشل سحب النسخ الأصلي: {status}، التأثير {effect}
	Cannot create drag item for {path}: {error}	تعذّر إنشاء عنصر سحب لـ {path}: {error}
	Shell returned an empty file identifier	أعادت الواجهة معرّف ملف فارغًا
	Cannot create drag selection: {error}	تعذّر إنشاء تحديد السحب: {error}
	Cannot create drag data: {error}	تعذّر إنشاء بيانات السحب: {error}
	Shell cannot supply CF_HDROP: {error}	لا تستطيع الواجهة توفير CF_HDROP: {error}
	Native macOS drag must start on the main thread	يجب أن يبدأ السحب الأصلي في macOS على الخيط الرئيسي
	Cannot access native drag window: {error}	تعذّر الوصول إلى نافذة السحب الأصلية: {error}
	Native drag requires an AppKit window	يتطلب السحب الأصلي نافذة AppKit
	macOS drag gesture ended before preparation completed	انتهت إيماءة السحب في macOS قبل اكتمال التحضير
	Drag view has no native window	ليس لعرض السحب نافذة أصلية
	Cannot construct native macOS drag event	تعذّر إنشاء حدث سحب أصلي في macOS
	macOS drag path is not UTF-8	مسار السحب في macOS ليس بترميز UTF-8
	Searching contents…	جارٍ البحث في المحتويات…
	Searches are saved after a one-second pause, on Enter, or when opening a result. Repeated searches appear once.	تُحفظ عمليات البحث بعد توقف لثانية واحدة، أو عند الضغط على Enter، أو عند فتح نتيجة. تظهر عمليات البحث المتكررة مرة واحدة.

# The action words of bulk file operations, and the About window's maker lines.
	Copy	نسخ
	Move	نقل
	Delete	حذف
	Component	المكوّن
	Made by Nelvo · www.nelvo.example	من إنتاج Nelvo · www.nelvo.example
	Copyright © 2025 Nelvo. All rights reserved.	حقوق النشر © 2025 Nelvo. جميع الحقوق محفوظة.
	This program is provided as is, without warranty of any kind.	يُقدَّم هذا البرنامج كما هو، دون أي ضمان من أي نوع.
	www.nelvo.example	www.nelvo.example
	Could not start a background task; try again in a moment	تعذّر بدء مهمة في الخلفية؛ حاول مرة أخرى بعد قليل
	The desktop's file chooser is not available	منتقي الملفات في سطح المكتب غير متاح
	The desktop's file chooser is not available: {e}	منتقي الملفات في سطح المكتب غير متاح: {e}
)catalog";

}  // namespace

// Gives the whole catalog as raw text, with its # lines and blank lines, so the caller has to
// parse it. The constant is local to this source file, and this function is its way out. The view
// points into a string literal, which lives as long as the program, so it can be kept without a
// copy, and so can views of single columns cut from it.
std::string_view embedded_arabic_catalog_text() { return kArabicCatalog; }

}  // namespace nv
