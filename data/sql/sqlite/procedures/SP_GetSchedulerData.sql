-- Events to load, as disjoint branches joined by UNION ALL so that each branch uses its own
-- index: ordinary events overlapping the dates, by length (up to a day, up to four weeks,
-- longer: the start index is then bounded at both ends by the longest event of the branch; the
-- two longer kinds are rare and have partial indexes), recurrence patterns whose series has not
-- ended before the dates (an unknown end counts as not ended), changed and deleted occurrences
-- whatever the dates, and due reminders of live resources not already returned. Each branch carries the
-- mode it belongs to (dates restricted or not, a list or "*") as a condition on the parameters
-- alone, which SQLite tests once before scanning. :EndDate before :StartDate means that dates do
-- not restrict the result; an empty list matches no resource.
WITH RECURSIVE
"Split" ("Rest", "Item") AS (
    SELECT CASE WHEN :ResourceIDs = '*' THEN '' ELSE coalesce(:ResourceIDs, '') || ',' END, NULL
    UNION ALL
    SELECT substr("Rest", instr("Rest", ',') + 1), trim(substr("Rest", 1, instr("Rest", ',') - 1))
    FROM "Split" WHERE "Rest" <> ''
),
"Ids" ("ID") AS (SELECT CAST("Item" AS INTEGER) FROM "Split" WHERE "Item" <> ''),
"Live" ("ID") AS (SELECT "ID" FROM "VW_ResourcesTable")
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') <> '*'
  AND e."ResourceID" IN "Ids" AND coalesce(e."EventType", 0) = 0
  AND julianday(e."Finish") - julianday(e."Start") <= 1
  AND e."Start" >= strftime('%Y-%m-%d %H:%M:%f', :StartDate, '-1 days')
  AND e."Start" <= :EndDate AND e."Finish" >= :StartDate
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') <> '*'
  AND e."ResourceID" IN "Ids" AND coalesce(e."EventType", 0) = 0
  AND julianday(e."Finish") - julianday(e."Start") > 1
  AND julianday(e."Finish") - julianday(e."Start") < 28
  AND e."Start" >= strftime('%Y-%m-%d %H:%M:%f', :StartDate, '-28 days')
  AND e."Start" <= :EndDate AND e."Finish" >= :StartDate
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') <> '*'
  AND e."ResourceID" IN "Ids" AND coalesce(e."EventType", 0) = 0
  AND julianday(e."Finish") - julianday(e."Start") >= 28
  AND e."Start" <= :EndDate AND e."Finish" >= :StartDate
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') <> '*'
  AND e."ResourceID" IN "Ids" AND e."EventType" NOT IN (0, 1)
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') <> '*'
  AND e."EventType" = 1 AND e."RecurrenceEnd" >= :StartDate AND e."ResourceID" IN "Ids"
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') <> '*'
  AND e."EventType" = 1 AND e."RecurrenceEnd" IS NULL AND e."ResourceID" IN "Ids"
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') <> '*'
  AND (e."Options" & 4) > 0
  AND e."ReminderDate" <= strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '+1 day')
  AND e."ResourceID" IN "Live"
  AND NOT (e."ResourceID" IN "Ids"
           AND coalesce((e."Finish" >= :StartDate AND e."Start" <= :EndDate)
                        OR (e."EventType" <> 0
                            AND (e."EventType" <> 1 OR e."RecurrenceEnd" IS NULL
                                 OR e."RecurrenceEnd" >= :StartDate)), 0))
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*'
  AND e."ResourceID" IN "Live" AND coalesce(e."EventType", 0) = 0
  AND julianday(e."Finish") - julianday(e."Start") <= 1
  AND e."Start" >= strftime('%Y-%m-%d %H:%M:%f', :StartDate, '-1 days')
  AND e."Start" <= :EndDate AND e."Finish" >= :StartDate
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*'
  AND e."ResourceID" IN "Live" AND coalesce(e."EventType", 0) = 0
  AND julianday(e."Finish") - julianday(e."Start") > 1
  AND julianday(e."Finish") - julianday(e."Start") < 28
  AND e."Start" >= strftime('%Y-%m-%d %H:%M:%f', :StartDate, '-28 days')
  AND e."Start" <= :EndDate AND e."Finish" >= :StartDate
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*'
  AND e."ResourceID" IN "Live" AND coalesce(e."EventType", 0) = 0
  AND julianday(e."Finish") - julianday(e."Start") >= 28
  AND e."Start" <= :EndDate AND e."Finish" >= :StartDate
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*'
  AND e."ResourceID" IN "Live" AND e."EventType" NOT IN (0, 1)
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*'
  AND e."EventType" = 1 AND e."RecurrenceEnd" >= :StartDate AND e."ResourceID" IN "Live"
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*'
  AND e."EventType" = 1 AND e."RecurrenceEnd" IS NULL AND e."ResourceID" IN "Live"
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE NOT coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*'
  AND (e."Options" & 4) > 0
  AND e."ReminderDate" <= strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '+1 day')
  AND e."ResourceID" IN "Live"
  AND NOT coalesce((e."Finish" >= :StartDate AND e."Start" <= :EndDate)
                   OR (e."EventType" <> 0
                       AND (e."EventType" <> 1 OR e."RecurrenceEnd" IS NULL
                            OR e."RecurrenceEnd" >= :StartDate)), 0)
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') <> '*'
  AND e."ResourceID" IN "Ids"
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') <> '*'
  AND (e."Options" & 4) > 0
  AND e."ReminderDate" <= strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '+1 day')
  AND e."ResourceID" IN "Live" AND e."ResourceID" NOT IN "Ids"
UNION ALL
SELECT e.* FROM "VW_SchedulerTable" e
WHERE coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*'
  AND e."ResourceID" IN "Live"
