-- Live values of one custom field. For "*" without date restriction: every value of the field;
-- otherwise the values of live events in the list (or of any resource for "*") that overlap the
-- dates, recurrence patterns and exceptions whatever the dates. :EndDate before :StartDate means
-- that dates do not restrict the result.
WITH RECURSIVE
"Split" ("Rest", "Item") AS (
    SELECT CASE WHEN :ResourceIDs = '*' THEN '' ELSE coalesce(:ResourceIDs, '') || ',' END, NULL
    UNION ALL
    SELECT substr("Rest", instr("Rest", ',') + 1), trim(substr("Rest", 1, instr("Rest", ',') - 1))
    FROM "Split" WHERE "Rest" <> ''
),
"Ids" ("ID") AS (SELECT CAST("Item" AS INTEGER) FROM "Split" WHERE "Item" <> '')
SELECT cv.* FROM "VW_CustomValues" cv
WHERE coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*'
  AND cv."CustomFieldsID" = :CustomFieldsID
UNION ALL
SELECT cv.* FROM "VW_CustomValues" cv
JOIN "VW_SchedulerTable" st ON cv."SchedulerGUID" = st."GUID"
WHERE NOT (coalesce(:EndDate < :StartDate, 0) AND coalesce(:ResourceIDs, '') = '*')
  AND cv."CustomFieldsID" = :CustomFieldsID
  AND (coalesce(:ResourceIDs, '') = '*' OR st."ResourceID" IN "Ids")
  AND (coalesce(:EndDate < :StartDate, 0)
       OR (st."Finish" >= :StartDate AND st."Start" <= :EndDate)
       OR st."EventType" <> 0)
